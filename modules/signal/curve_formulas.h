#pragma once
// The formulas of the level curves, of the SV filter's cutoff table and of
// the oscillators' pitch lookup. The parts that depend on nothing but an
// entry's index are evaluated once, when the library is built
// (build_tools/write_curve_tables.cpp, compiled_curves.h); the library
// evaluates the rest (the sample rate's share, the exact curves above
// 10 V) with these same functions.

namespace curve_formulas {

constexpr int table_size = 514; // read at x x 512 over 0..1, two beyond 512

// The VCA's curves of a volume x (1.0 = 10 V).
double exponential_curve(double x);
double decibel_curve(double x);
double decibel_old_curve(double x);

// The level tables' entries over x = i / 512, before they are stored.
enum class level_table { exponential, decibel, decibel_old, equal_power, sin_equal_power };
double level_entry(level_table table, int i);

// The SV filter's cutoff for entry i (a pitch of i/512 x 10 V):
// 440 x 2^(i x 0.01953125 - 5) Hz, before it is held below half the rate.
double sv_cutoff_hz(int i);

// The frequency of 8 + i/512 V (1 V per octave, 5 V = 440 Hz), the
// exponent taken in single precision so that 5 V lands on exactly 440 Hz.
double pitch_lookup_hz(int i);

} // namespace curve_formulas
