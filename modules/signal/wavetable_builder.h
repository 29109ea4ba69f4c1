#pragma once
// Computing the oscillators' band-limited tables by summing sine harmonics:
// one set per waveform, index 0 the richest table, each next one with the
// harmonics up to about half an octave above the last's. The build runs
// this once (build_tools/write_wavetables.cpp) and compiles the result into
// the library (wavetables.h); tests hold the two to each other.

#include <cstdint>
#include <vector>

enum wavetable_kind : int {
    wavetable_sine = 0,
    wavetable_cosine = 1,
    wavetable_saw = 2,
    wavetable_triangle = 5,
};

// 512 samples for one cycle and two that continue it, so that reading at
// index 511 needs no wrap.
constexpr int wavetable_size = 514;

// One table and the phase increments between which it is chosen.
struct wavetable_contents {
    std::vector<float> samples; // wavetable_size of them
    uint32_t lower = 0;         // below it a richer table takes over (hysteresis)
    uint32_t upper = 0;         // the largest increment that does not alias
    uint32_t switch_down = 0;   // the next richer table's upper bound
};

// The kind's set; window rolls the upper harmonics off ("Smooth Peaks").
std::vector<wavetable_contents> compute_wavetable_set(int kind, bool window);
