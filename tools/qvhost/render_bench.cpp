/*
 * Times an instrument under a growing load and lays the figures out as text. The counts parsed
 * from the command line each become a sequence of held notes, which run_bench renders several
 * times through render. The run with the least audio-call time is turned into a row, and
 * bench_table prints the rows.
 */
#include "tools/qvhost/render_bench.h"
#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>

namespace qvhost {

std::vector<int> parse_voice_counts(const std::string& text) {
    std::vector<int> counts;
    size_t at = 0;
    for (;;) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        int used = 0;
        const long v = qv::parse_long32(item.c_str(), 10, &used);
        // Comparing used with the item's length refuses trailing characters such as "8x". "1,8,"
        // fails too: at then equals the text's size, substr gives an empty item, and empty items
        // are refused.
        if (item.empty() || used != static_cast<int>(item.size()) || v < 1 || v > max_bench_voices)
            throw host_error(exit_code::usage, "--voices '" + text + "': expected counts of 1 to " +
                                                   std::to_string(max_bench_voices) + " separated by commas");
        counts.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return counts;
}

midi_sequence held_notes(int count, double seconds) {
    std::vector<note_spec> notes;
    // Pitches stay in MIDI range because counts stop at max_bench_voices: 28 + 99 = 127. The extra
    // second puts the releases past the rendered length.
    for (int i = 0; i < count; ++i) notes.push_back({28 + i, 0.0, seconds + 1.0, 100});
    return sequence_from_notes(notes);
}

bench_row row_from_stats(int voices, const render_stats& stats, double sample_rate) {
    bench_row r;
    r.voices = voices;
    r.seconds = stats.timed_frames / sample_rate;
    r.call_seconds = stats.audio_call_seconds;
    // With no frames timed the per-frame figures stay 0 instead of dividing by zero. For example,
    // 0.01 s of calls over 44100 frames with 8 voices gives about 226.8 ns per frame and 28.3 per
    // voice.
    if (stats.timed_frames > 0) {
        r.ns_per_frame = stats.audio_call_seconds * 1e9 / static_cast<double>(stats.timed_frames);
        r.ns_per_voice = voices > 0 ? r.ns_per_frame / voices : 0.0;
        if (voices > 0)
            r.host_ns_per_voice = stats.host_seconds * 1e9 / static_cast<double>(stats.timed_frames) / voices;
    }
    r.times_real_time = stats.audio_call_seconds > 0 ? r.seconds / stats.audio_call_seconds : 0.0;
    return r;
}

std::vector<bench_row> run_bench(plugin_instance& plugin, const render_options& options,
                                 const std::vector<int>& voice_counts, int runs) {
    std::vector<bench_row> rows;
    for (int count : voice_counts) {
        const midi_sequence notes = held_notes(count, options.seconds);
        render_stats best;
        for (int run = 0; run < std::max(1, runs); ++run) {
            render_stats stats;
            render(plugin, notes, options, &stats);
            // The first run is taken unconditionally, since the default 0 seconds in best would
            // beat every real run.
            if (run == 0 || stats.audio_call_seconds < best.audio_call_seconds) best = stats;
        }
        rows.push_back(row_from_stats(count, best, options.sample_rate));
    }
    return rows;
}

std::string bench_table(const std::vector<bench_row>& rows) {
    std::string s = "voices   ns/frame  ns/voice-sample  x real time  host ns/voice-sample\n";
    for (const bench_row& r : rows)
        s += qv::format_c("%6d %10.1f %16.1f %12.1f %21.2f\n", r.voices, r.ns_per_frame, r.ns_per_voice,
                          r.times_real_time, r.host_ns_per_voice);
    return s;
}

} // namespace qvhost
