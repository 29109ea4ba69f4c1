#pragma once
// The oscillators' tables as the build computed them (wavetable_builder.h):
// build_tools/write_wavetables.cpp writes them out as the source of these
// arrays, which the library carries as constant data.

#include <cstdint>

struct compiled_wavetable {
    const float* samples; // wavetable_size of them
    uint32_t lower, upper, switch_down;
};

struct compiled_wavetable_set {
    const compiled_wavetable* tables; // index 0 the richest
    int count;
};

namespace compiled_wavetables {
extern const compiled_wavetable_set sine;       // kind wavetable_sine, windowed
extern const compiled_wavetable_set saw_smooth; // kind wavetable_saw, windowed
extern const compiled_wavetable_set saw;        // kind wavetable_saw
extern const compiled_wavetable_set triangle;   // kind wavetable_triangle
extern const compiled_wavetable_set cosine;     // kind wavetable_cosine, windowed
} // namespace compiled_wavetables
