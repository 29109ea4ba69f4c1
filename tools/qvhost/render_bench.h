#pragma once
// qvhost render --bench: the cost of an effect with a given number of notes
// held, in nanoseconds per sample frame and per voice-sample, and its speed
// as a multiple of real time. Any instrument can be measured; for one with
// fewer voices than notes the figures are per note held, not per voice.

#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/renderer.h"

#include <string>
#include <vector>

namespace qvhost {

struct bench_row {
    int voices = 0;
    double seconds = 0;      // audio rendered in the timed part of a run
    double call_seconds = 0; // wall time of its audio calls (the best run)
    double ns_per_frame = 0; // per sample frame (all channels)
    double ns_per_voice = 0; // per sample frame and note held
    double times_real_time = 0;
    // The host's own time around the calls (events, idle calls, hand-over),
    // per voice-sample, apart from the effect's above.
    double host_ns_per_voice = 0;
};

// "1,8,16": counts of 1 to max_bench_voices; throws host_error (usage).
constexpr int max_bench_voices = 100;
std::vector<int> parse_voice_counts(const std::string& text);

// count notes, all struck at time 0 and held past the end, at distinct
// pitches upwards from MIDI note 28, velocity 100.
midi_sequence held_notes(int count, double seconds);

// Renders `options.seconds` with each count of notes held, `runs` times
// each, and keeps the fastest run (the least disturbed by other work on the
// machine). Frames before options.timing_from_seconds are not timed.
std::vector<bench_row> run_bench(plugin_instance& plugin, const render_options& options,
                                 const std::vector<int>& voice_counts, int runs = 3);

bench_row row_from_stats(int voices, const render_stats& stats, double sample_rate);

// One header line and one line per row.
std::string bench_table(const std::vector<bench_row>& rows);

} // namespace qvhost
