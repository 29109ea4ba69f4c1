#pragma once
// The oscillators' band-limited wavetable sets. Each set holds tables with
// fewer and fewer harmonics for higher and higher pitches (index 0 the
// richest, the last the fundamental only), so that no harmonic reaches the
// Nyquist frequency; a table is chosen by phase increment between its
// bounds (Uwavetable::lower, upper, switch_down).
//
// The contents depend on nothing but the waveform: the build computes them
// (wavetable_builder.h) and the library carries them as constant data,
// which the sets read in place from the first call of their getter
// (thread-safe); they are never changed or freed: every instance, at any
// sample rate, reads the same tables.

#include "engine/LookupTable.h"
#include "modules/signal/wavetable_builder.h"

#include <vector>

// One set; index 0 the richest table.
using wavetable_set = std::vector<Uwavetable>;

// Empties the set and fills it with the kind's tables, computed now; window
// rolls the upper harmonics off ("Smooth Peaks").
void build_wavetable_set(wavetable_set& set, int kind, bool window);

struct oscillator_wavetables {
    wavetable_set sine_tables;
    wavetable_set saw_tables_smooth; // with the harmonic window
    wavetable_set saw_tables;
    wavetable_set triangle_tables;
    // Zeros, chosen above the fundamental-only tables' bound.
    Uwavetable silent_table;
};

// The first call seeds the random generator with the time (as the first
// oscillator opened in a process does) and makes the sets.
const oscillator_wavetables& get_oscillator_wavetables();

// The phase-distortion oscillator's set: one table of 0.5 x cos. The first
// call seeds the random generator too.
const wavetable_set& get_cosine_wavetables();
