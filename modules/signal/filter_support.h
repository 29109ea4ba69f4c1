#pragma once
// What the filter modules share: their constants, the pitch-to-frequency
// rules, the denormal flush of their recursions, and the fetching and
// filling of their 514-entry coefficient tables.
//
// Threads: everything here runs on the engine's thread (tables are fetched
// and filled in open()).

#include "framework/CString.h"

#include <cmath>
#include <cstdint>

class ug_base;
class ULookup;

namespace filter {

// The single-precision values the coefficient formulas are written with.
constexpr float two_pi = 6.2831855f;
constexpr float pi = 3.1415927f;

// Entries of a table read at x x 512 over 0..1 (two beyond 512, so that
// x = 1 interpolates between entries 512 and 513).
constexpr int table_size = 514;

// Values of the "Freq Scale" pin.
enum : int16_t { scale_volt_per_octave = 0, scale_volt_per_khz = 1 };

// The pitch of v (1.0 = 10 V; 5 V = 440 Hz, 1 V per octave) in Hz.
inline float octave_pitch_hz(float v) {
    return 440.0f * std::exp2(10.0f * v - 5.0f);
}

// The pitch of v in 1 V/kHz; a negative pitch is 0 Hz.
inline float khz_pitch_hz(float v) {
    const float f = v * 10000.0f;
    return f > 0.0f ? f : 0.0f;
}

// Keeps a recursion's state free of denormals: a vanishing value becomes 0.
inline float flush(float v) {
    return (v + 1e-18f) - 1e-18f;
}
inline double flush(double v) {
    return (v + 1e-18) - 1e-18;
}

// The module's shared table by name and key, filled by fill when it is not
// filled yet (the fill protocol of engine/LookupTable.h).
using table_filler = void (*)(ULookup& table, double fs);
ULookup* fetch_table(ug_base& module, const CString& name, int32_t key, table_filler fill);

// The engine's sample rate, and its whole-number form (the key of
// rate-dependent tables).
double sample_rate(const ug_base& module);
int32_t whole_sample_rate(const ug_base& module);
// One second in samples, at least 1: a check queued one second ahead
// never falls on its own time.
uint32_t one_second(const ug_base& module);

// True when every sample of the buffer's n samples equals the first one.
bool buffer_is_constant(const float* buffer, int n);

} // namespace filter
