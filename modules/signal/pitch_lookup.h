#pragma once
// Pitch to phase increment for the oscillators. A pitch in volts (1 V per
// octave, 5 V = 440 Hz) becomes a 32-bit phase increment (2^32 = one cycle
// per sample) through the shared integer table "osc pitch lookup": one
// octave (8 V to 9 V) in 512 steps plus two entries that continue it, read
// with linear interpolation and shifted by whole octaves. The table depends
// on the sample rate, so it is keyed by the whole-number rate.

#include <cmath>
#include <cstdint>
#include <cstring>

class ug_base;
class ULookup_Integer;

constexpr int pitch_lookup_size = 514;
constexpr uint32_t largest_increment = 0xFFFFFFFFu;

// Entry i: the increment of 8 + i/512 volts at sample_rate.
void fill_pitch_lookup(uint32_t* entries, double sample_rate);

// Build thread (a module's open): the shared "osc pitch lookup" for the
// module's sample rate, filled when it is not yet. None when the engine has
// no application to keep shared tables.
void build_pitch_lookup(ug_base& module, ULookup_Integer*& table);

// 1 V per octave: v in signal units (1.0 = 10 V) through the table's
// entries. Not-a-number counts as 0 V; below -23 V the increment is 0, from
// 17 V it is the largest increment. Inline: streaming pitch runs it per
// sample.
inline uint32_t octave_pitch_to_increment(const uint32_t* entries, float v) {
    double volts = static_cast<double>(v) * 10.0;
    if (std::isnan(volts)) volts = 0.0;
    // Outside these the octave shift alone decides (and the split below
    // would lose its range).
    if (volts < -24.0) return 0;
    if (volts >= 17.0) return largest_increment;

    // Adding 1.5 x 2^20 leaves the fraction in the low 32 mantissa bits and
    // floor(volts) + 2^19 in the 20 bits above.
    const double split = volts + 1572864.0;
    uint64_t bits;
    std::memcpy(&bits, &split, sizeof bits);
    const uint32_t fraction = static_cast<uint32_t>(bits);
    const int octave = static_cast<int>((bits >> 32) & 0xFFFFF) - 0x80000;

    const uint32_t j = fraction >> 23;
    const uint64_t low = entries[j];
    const uint64_t step = entries[j + 1] - entries[j];
    const uint64_t value = low + ((static_cast<uint64_t>(fraction & 0x7FFFFF) * step) >> 23);

    if (octave <= 8) {
        const int shift = 8 - octave;
        return shift >= 32 ? 0 : static_cast<uint32_t>(value >> shift);
    }
    const int shift = octave - 8;
    if (shift > 8) return largest_increment;
    const uint64_t shifted = value << shift;
    return shifted > largest_increment ? largest_increment : static_cast<uint32_t>(shifted);
}

// 1 V per kHz: v x 10000 Hz, held within 0 to half the sample rate.
uint32_t khz_pitch_to_increment(float v, double sample_rate);
