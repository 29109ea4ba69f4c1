/*
 * Writes go straight into the ring and stay pending until send(), with unsent_ telling the
 * destructor whether to take them back.
 */
#include "engine/my_msg_que_stream.h"

my_msg_que_output_stream::my_msg_que_output_stream(lock_free_fifo& ring, qv::msg_handle handle, int32_t id)
    : ring_(ring) {
    write(&handle, 4);
    write_int(id);
}

my_msg_que_output_stream::~my_msg_que_output_stream() {
    if (unsent_) ring_.abandon();
}

void my_msg_que_output_stream::write(const void* data, int count) {
    unsent_ = true;
    ring_.write(count, data);
}

bool my_msg_que_output_stream::send() {
    // Cleared whatever the ring answers, so after a refused send the destructor abandons nothing.
    unsent_ = false;
    return ring_.send();
}

int my_msg_que_input_stream::read(void* data, int count) {
    int n = ring_.read(count, data);
    if (n < count) mark_failed();
    return n;
}
