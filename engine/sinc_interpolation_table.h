#pragma once
// The shared windowed-sinc interpolation kernel read by the sample players:
// 33 phases (j = 0..32, j/32 of a sample) of 8 taps each, entries 8j..8j+7,
// every phase summing to 1. The window is cos^2 of pi c / 8 for a tap c
// samples from the interpolated point, so the kernel reaches 4 samples either
// side.

class ULookup;

inline constexpr int sinc_interpolation_phases = 33;
inline constexpr int sinc_interpolation_taps = 8;
inline constexpr int sinc_interpolation_table_size = 320; // entries 265..319 unused

// Sizes and fills t and sets its filled mark.
void fill_sinc_interpolation_table(ULookup& t);
