#pragma once
// A message payload held in memory, read like one from a ring: code on the
// engine's thread hands a receiver a message without going through a ring.
// The bytes are not copied and must outlive the stream.

#include "engine/my_stream.h"

class my_memory_input_stream : public my_input_stream {
public:
    my_memory_input_stream(const void* data, int count);

    int read(void* data, int count) override;
    int64_t bytes_left() const override { return size_ - at_; }

private:
    const unsigned char* data_;
    int size_;
    int at_ = 0;
};
