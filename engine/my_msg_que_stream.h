#pragma once
// Streams over a message ring. A message is an int32 receiver handle, a
// four-character id and a payload with no length field:
//
//     my_msg_que_output_stream s(ring, target_handle, fourcc("noti"));
//     s.write_int(...);
//     s.send(); // the whole message becomes visible at once, or is dropped
//
// A stream destroyed without send() takes its bytes back, so an unfinished
// message never rides along with the next one.

#include "engine/lock_free_fifo.h"
#include "engine/my_stream.h"
#include "framework/handle_registry.h"

class my_msg_que_output_stream : public my_output_stream {
public:
    // No header: the caller writes raw, already framed bytes.
    explicit my_msg_que_output_stream(lock_free_fifo& ring) : ring_(ring) {}
    my_msg_que_output_stream(lock_free_fifo& ring, qv::msg_handle handle, int32_t id);
    ~my_msg_que_output_stream() override;
    my_msg_que_output_stream(const my_msg_que_output_stream&) = delete;
    my_msg_que_output_stream& operator=(const my_msg_que_output_stream&) = delete;

    void write(const void* data, int count) override;
    // Publishes the message; false when it did not fit and was dropped.
    bool send();

private:
    lock_free_fifo& ring_;
    bool unsent_ = false;
};

class my_msg_que_input_stream : public my_input_stream {
public:
    explicit my_msg_que_input_stream(lock_free_fifo& ring) : ring_(ring) {}

    int read(void* data, int count) override;
    int64_t bytes_left() const override { return ring_.readable(); }

private:
    lock_free_fifo& ring_;
};
