#pragma once
// Tick timing of a Standard MIDI File: samples a tick and the MIDI-clock
// spacing, from the division word and a tempo. A division with bit 15 set
// is SMPTE time (frames a second in its high byte, negated, ticks a frame in
// its low byte): ticks then last a fixed time and the tempo only spaces the
// clocks.

#include <cstdint>

struct smf_timing {
    static constexpr double lowest_bpm = 10.0, highest_bpm = 300.0;

    double samples_per_tick = 1.0;
    uint32_t clock_ticks = 4; // ticks from one MIDI clock to the next, at least 1

    // bpm is kept within 10 to 300.
    static smf_timing from(uint16_t division, double bpm, double sample_rate);
    static double bpm_of_tempo_event(uint32_t microseconds_per_quarter) { return 60000000.0 / microseconds_per_quarter; }
    static double limit_bpm(double bpm);
};
