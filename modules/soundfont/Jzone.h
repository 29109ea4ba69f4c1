#pragma once
// One playable SoundFont zone: the MIDI channel whose selection built it and
// the value of every generator below 60 (SoundFont 2 numbering and units).
// Range generators hold the low bound in the low byte, the high in the high.

#include <cstdint>

enum : int {
    SF_GEN_START_OFFSET = 0,
    SF_GEN_END_OFFSET = 1,
    SF_GEN_LOOP_START_OFFSET = 2,
    SF_GEN_LOOP_END_OFFSET = 3,
    SF_GEN_START_COARSE = 4,
    SF_GEN_END_COARSE = 12,
    SF_GEN_INSTRUMENT = 41,
    SF_GEN_KEY_RANGE = 43,
    SF_GEN_VELOCITY_RANGE = 44,
    SF_GEN_LOOP_START_COARSE = 45,
    SF_GEN_LOOP_END_COARSE = 50,
    SF_GEN_COARSE_TUNE = 51,
    SF_GEN_FINE_TUNE = 52,
    SF_GEN_SAMPLE = 53,
    SF_GEN_SAMPLE_MODES = 54,
    SF_GEN_SCALE_TUNING = 56,
    SF_GEN_ROOT_KEY = 58,
    SF_GENERATOR_COUNT = 60,
};

struct Jzone {
    Jzone(); // the SoundFont 2.01 defaults, channel 0

    int16_t GetGenerator(int n) const { return values[1 + n]; }
    // Operators outside 0..59 are ignored.
    void SetGenerator(int op, int16_t amount) {
        if (op >= 0 && op < SF_GENERATOR_COUNT) values[1 + op] = amount;
    }
    // Index generators (instrument, sample) are unsigned.
    uint16_t GetIndex(int n) const { return static_cast<uint16_t>(values[1 + n]); }
    int channel() const { return values[0]; }
    void set_channel(int c) { values[0] = static_cast<int16_t>(c); }
    int range_low(int op) const { return GetIndex(op) & 0xFF; }
    int range_high(int op) const { return GetIndex(op) >> 8; }
    void set_range(int op, int low, int high) { values[1 + op] = static_cast<int16_t>((low & 0xFF) | (high & 0xFF) << 8); }
    bool holds(int key, int velocity) const {
        return key >= range_low(SF_GEN_KEY_RANGE) && key <= range_high(SF_GEN_KEY_RANGE) &&
               velocity >= range_low(SF_GEN_VELOCITY_RANGE) && velocity <= range_high(SF_GEN_VELOCITY_RANGE);
    }

    int16_t values[1 + SF_GENERATOR_COUNT];
};
