#pragma once
// Byte streams that message payloads are written to and read from.
//
// Strings travel as an int32 count followed by count UTF-16 units: the count
// is the text's length in bytes plus 1, the units are the text, its
// terminating zero, and zeros for any units the conversion left over.

#include "framework/CString.h"

#include <cstdint>

class my_output_stream {
public:
    virtual ~my_output_stream() = default;
    virtual void write(const void* data, int count) = 0;

    void write_int(int32_t v) { write(&v, 4); }
    void write_string(const CString& text);
};

class my_input_stream {
public:
    virtual ~my_input_stream() = default;
    // Copies up to count bytes and answers how many it copied; bytes that are
    // not there read as zeros (and mark the stream failed).
    virtual int read(void* data, int count) = 0;
    // How many bytes can still follow.
    virtual int64_t bytes_left() const = 0;

    int32_t read_int();
    // Refuses a count that is negative or larger than the bytes that can
    // follow: text is then empty, nothing more is read, the stream is failed
    // and the answer is false.
    bool read_string(CString& text);

    // Once failed, the reader has lost the message framing.
    bool failed() const { return failed_; }
    void mark_failed() { failed_ = true; }

private:
    bool failed_ = false;
};
