/*
 * Allocates the atomics and zeroes them, since new[] alone may leave them unset.
 */
#include "engine/display_array.h"

display_array::display_array(size_t size) : values_(new std::atomic<float>[size]), size_(size) {
    fill(0.0f);
}

void display_array::fill(float v) {
    for (size_t i = 0; i < size_; ++i) set(i, v);
}
