/*
 * Turns a division word and a tempo into samples a tick and ticks a MIDI clock, with floors of 1
 * that keep zero fields from dividing by 0.
 */
#include "modules/files/smf_timing.h"

#include <algorithm>
#include <cmath>

double smf_timing::limit_bpm(double bpm) {
    return std::isfinite(bpm) ? std::clamp(bpm, lowest_bpm, highest_bpm) : highest_bpm;
}

smf_timing smf_timing::from(uint16_t division, double bpm, double sample_rate) {
    bpm = limit_bpm(bpm);
    smf_timing t;
    double ticks_a_quarter;
    if (division & 0x8000) {
        // 0xE728 gives 25 frames of 40 ticks: 1000 ticks a second, 44.1 samples each at 44100 Hz.
        const int frames = -static_cast<int8_t>(division >> 8);
        const double ticks_a_second = std::max(1, frames) * std::max(1, division & 0xFF);
        t.samples_per_tick = sample_rate / ticks_a_second;
        ticks_a_quarter = ticks_a_second * 60.0 / bpm;
    } else {
        ticks_a_quarter = std::max<uint16_t>(division, 1);
        t.samples_per_tick = sample_rate / (bpm * ticks_a_quarter / 60.0);
    }
    t.clock_ticks = std::max<uint32_t>(1, static_cast<uint32_t>(ticks_a_quarter / 24));
    return t;
}
