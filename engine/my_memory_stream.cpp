/*
 * Serves reads from a caller's byte block through a cursor that advances only past bytes really
 * copied.
 */
#include "engine/my_memory_stream.h"

#include <algorithm>
#include <cstring>

my_memory_input_stream::my_memory_input_stream(const void* data, int count)
    : data_(static_cast<const unsigned char*>(data)), size_(data ? std::max(count, 0) : 0) {}

int my_memory_input_stream::read(void* data, int count) {
    if (count <= 0) return 0;
    const int n = std::min(count, size_ - at_);
    if (n > 0) std::memcpy(data, data_ + at_, static_cast<size_t>(n));
    // With 3 bytes left, read(data, 4) copies 3, zeroes the fourth and returns 3.
    if (n < count) {
        std::memset(static_cast<unsigned char*>(data) + n, 0, static_cast<size_t>(count - n));
        mark_failed();
    }
    at_ += n;
    return n;
}
