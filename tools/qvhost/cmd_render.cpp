// qvhost render: plays MIDI into an effect and writes what it outputs.

#include "framework/number_text.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/midi_capture.h"
#include "tools/qvhost/render_bench.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/state_steps.h"
#include "tools/qvhost/wav_file.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unistd.h>

namespace qvhost {

namespace {

const char* const render_help = R"(usage: qvhost render PLUGIN.so -o OUT.wav [options]
       qvhost render PLUGIN.so --bench [--voices 1,8,16] [options]
  -o, --out FILE        the WAV file to write
  -s, --seconds N       length of the render (default: the MIDI's end plus 1 s, else 2 s)
  -r, --rate HZ         sample rate (default 44100)
  -b, --block N         frames per processReplacing call (default 512)
      --format F        float (32-bit float, the default) or pcm16 (16-bit PCM)
  -m, --midi FILE       play a Standard MIDI File
  -n, --note P:S:L[:V]  play note P (MIDI number, 69 = A 440 Hz) from S seconds for L seconds
                        at velocity V (default 100); repeat for more notes
      --tempo BPM       tempo of the time information (default 120; a MIDI file brings its own)
  -q, --quiet           no progress line
      --midi-out FILE   write the MIDI the effect sends to a Standard MIDI File
      --midi-list FILE  write it as a text listing with exact frames ("-": standard output)
      --bench           write no file: time the effect with 1, 8 and 16 notes held (-s seconds
                        each, default 3, the first half second untimed; fastest of 3 runs) and
                        print ns per frame, ns per voice-sample and the speed in real time;
                        with -m also the speed of playing the MIDI file
      --voices LIST     the note counts of --bench (1 to 100 each, e.g. 64)
changes during the render, made before the block that holds their time:
      --param-at T:P=V  set parameter P (index or name) to V (0 to 1) at T seconds; repeatable
      --program-at T:N  select program N at T seconds; repeatable
      --changes-on W    audio (the default: from the audio thread, as automation plays)
                        or ui (from the UI thread between blocks)
set-up before the render:
)";

// "T:REST" with T a time in seconds; throws host_error (usage).
double split_time(const std::string& text, const char* option, std::string& rest) {
    const size_t colon = text.find(':');
    int used = 0;
    const std::string t = text.substr(0, colon);
    const double seconds = qv::parse_double(t.c_str(), &used);
    if (colon == std::string::npos || t.empty() || used != static_cast<int>(t.size()) || !(seconds >= 0) ||
        !std::isfinite(seconds))
        throw host_error(exit_code::usage, std::string(option) + " '" + text +
                                               "': expected a time in seconds, a colon and the change");
    rest = text.substr(colon + 1);
    return seconds;
}

struct pending_change {
    double seconds;
    bool program;
    std::string target; // parameter or program number
    float value;
};

// Long renders show how far they are: one updating line on a terminal,
// else a line every tenth.
constexpr double long_render_seconds = 10.0;

} // namespace

int run_render(const command_args& args, std::ostream& out, std::ostream& err) {
    option_reader opts(args);
    std::string path, out_path, midi_path;
    std::vector<note_spec> notes;
    render_options ro;
    double seconds = 0, bpm = 120.0;
    bool seconds_given = false;
    wav_format format = wav_format::float32;
    bool quiet = false;
    state_steps setup;
    std::vector<pending_change> pending;
    std::string midi_out_path, midi_list_path;
    bool bench = false;
    std::vector<int> bench_voices = {1, 8, 16};
    while (opts.next()) {
        if (opts.is("--help", "-h")) {
            out << render_help << state_steps::help_text();
            return 0;
        } else if (setup.read(opts)) {
        } else if (opts.is("--param-at")) {
            pending_change c{0, false, {}, 0};
            std::string rest;
            c.seconds = split_time(opts.value(), "--param-at", rest);
            parse_parameter_setting(rest, c.target, c.value);
            pending.push_back(c);
        } else if (opts.is("--program-at")) {
            pending_change c{0, true, {}, 0};
            c.seconds = split_time(opts.value(), "--program-at", c.target);
            pending.push_back(c);
        } else if (opts.is("--changes-on")) {
            std::string w = opts.value();
            if (w != "audio" && w != "ui")
                throw host_error(exit_code::usage, "--changes-on is audio or ui, not '" + w + "'");
            ro.changes_on_audio_thread = w == "audio";
        } else if (opts.is("--bench")) {
            bench = true;
        } else if (opts.is("--voices")) {
            bench_voices = parse_voice_counts(opts.value());
        } else if (opts.is("--midi-out")) {
            midi_out_path = opts.value();
        } else if (opts.is("--midi-list")) {
            midi_list_path = opts.value();
        } else if (opts.is("--out", "-o"))
            out_path = opts.value();
        else if (opts.is("--seconds", "-s")) {
            seconds = opts.number_value();
            seconds_given = true;
        } else if (opts.is("--rate", "-r"))
            ro.sample_rate = opts.number_value();
        else if (opts.is("--block", "-b"))
            ro.block_size = static_cast<VstInt32>(opts.integer_value());
        else if (opts.is("--format")) {
            std::string f = opts.value();
            if (f == "float")
                format = wav_format::float32;
            else if (f == "pcm16")
                format = wav_format::pcm16;
            else
                throw host_error(exit_code::usage, "--format is float or pcm16, not '" + f + "'");
        } else if (opts.is("--midi", "-m"))
            midi_path = opts.value();
        else if (opts.is("--note", "-n"))
            notes.push_back(parse_note_spec(opts.value()));
        else if (opts.is("--tempo")) {
            bpm = opts.number_value();
            if (!(bpm > 0 && bpm <= 1000))
                throw host_error(exit_code::usage, "--tempo must lie above 0 and up to 1000");
        } else if (opts.is("--quiet", "-q"))
            quiet = true;
        else if (opts.is_positional() && path.empty())
            path = opts.current();
        else
            opts.unknown();
    }
    if (path.empty())
        throw host_error(exit_code::usage, "render needs a plug-in library (qvhost render --help)");
    if (bench && !(out_path.empty() && midi_out_path.empty() && midi_list_path.empty()))
        throw host_error(exit_code::usage,
                         "render --bench writes no files (leave out -o and --midi-out/-list)");
    if (!bench && out_path.empty())
        throw host_error(exit_code::usage, "render needs an output file (-o OUT.wav)");
    if (seconds < 0) throw host_error(exit_code::usage, "--seconds must not be negative");

    midi_sequence midi = sequence_from_notes(notes, bpm);
    if (!midi_path.empty()) {
        midi_sequence file = read_smf_file(midi_path);
        file.events.insert(file.events.end(), midi.events.begin(), midi.events.end());
        std::stable_sort(file.events.begin(), file.events.end(),
                         [](const midi_event& a, const midi_event& b) { return a.seconds < b.seconds; });
        file.end_seconds = std::max(file.end_seconds, midi.end_seconds);
        midi = std::move(file);
    }
    ro.seconds = seconds_given ? seconds : midi.events.empty() ? 2.0 : midi.end_seconds + 1.0;
    render_options bench_ro;
    if (bench) {
        bench_ro.seconds = seconds_given ? seconds : 3.0;
        bench_ro.timing_from_seconds = std::min(0.5, bench_ro.seconds / 4);
        if (!seconds_given) ro.seconds = midi.events.empty() ? 0.0 : midi.end_seconds + 1.0;
        if (!(bench_ro.seconds > 0))
            throw host_error(exit_code::usage, "render --bench needs a length above 0");
    }

    const double last_second = bench ? bench_ro.seconds : ro.seconds;
    for (const pending_change& c : pending)
        if (c.seconds >= last_second)
            throw host_error(
                exit_code::usage,
                qv::format_c("a change at %g s lies beyond the render's end (%g s)", c.seconds, last_second));

    check_render_options(ro);
    host_context host;
    plugin_instance plugin(path, host);
    plugin.open();
    plugin.set_sample_rate(ro.sample_rate);
    plugin.set_block_size(ro.block_size);
    setup.apply(plugin);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const pending_change& a, const pending_change& b) { return a.seconds < b.seconds; });
    for (const pending_change& c : pending) {
        timed_change t;
        t.seconds = c.seconds;
        t.program = c.program;
        t.index = c.program ? parse_program(plugin, c.target) : find_parameter(plugin, c.target);
        t.value = c.value;
        ro.changes.push_back(t);
    }

    if (bench) {
        bench_ro.sample_rate = ro.sample_rate;
        bench_ro.block_size = ro.block_size;
        bench_ro.changes = ro.changes;
        bench_ro.changes_on_audio_thread = ro.changes_on_audio_thread;
        out << qv::format_c("bench: %.0f Hz, block %d, %.1f s a run (timed after %.2f s), fastest of 3\n",
                            ro.sample_rate, ro.block_size, bench_ro.seconds, bench_ro.timing_from_seconds);
        out << bench_table(run_bench(plugin, bench_ro, bench_voices)) << std::flush;
        if (!midi_path.empty()) {
            render_stats stats;
            render(plugin, midi, ro, &stats);
            const bench_row r = row_from_stats(0, stats, ro.sample_rate);
            out << qv::format_c("%s: %.3f s in %.4f s of audio calls, %.1f x real time\n", midi_path.c_str(),
                                r.seconds, r.call_seconds, r.times_real_time);
        }
        return 0;
    }

    const bool show = !quiet && ro.seconds >= long_render_seconds;
    const bool tty = &err == &std::cerr && isatty(STDERR_FILENO);
    int shown = -1;
    if (show)
        ro.progress = [&](int64_t done, int64_t total) {
            int pct = total > 0 ? static_cast<int>(done * 100 / total) : 100;
            if (tty ? pct == shown : pct / 10 == shown / 10) return;
            shown = pct;
            std::string line = qv::format_c("rendering %.1f of %.1f s (%d%%)", done / ro.sample_rate,
                                            total / ro.sample_rate, pct);
            err << (tty ? "\r" + line : line + "\n") << std::flush;
        };
    render_stats stats;
    audio_buffer audio = render(plugin, midi, ro, &stats);
    if (show && tty) err << "\n";
    write_wav(out_path, audio, format);

    double peak = 0, sum_sq = 0;
    for (const auto& c : audio.channels) {
        peak = std::max(peak, peak_level(c));
        double r = rms_level(c);
        sum_sq += r * r;
    }
    const double rms = audio.channels.empty() ? 0 : std::sqrt(sum_sq / audio.channels.size());
    out << qv::format_c(
               "rendered %.3f s (%lld frames, %zu channels, %.0f Hz, block %d, %lld MIDI events) to ",
               audio.seconds(), static_cast<long long>(audio.frames()), audio.channels.size(),
               audio.sample_rate, ro.block_size, static_cast<long long>(stats.events_sent))
        << out_path << (format == wav_format::float32 ? " as 32-bit float\n" : " as 16-bit PCM\n");
    out << qv::format_c("peak %.2f dBFS (%.5f), RMS %.2f dBFS (%.5f)\n", amplitude_to_db(peak), peak,
                        amplitude_to_db(rms), rms);
    const bench_row speed = row_from_stats(0, stats, ro.sample_rate);
    out << qv::format_c("speed %.1f x real time (%.4f s in the audio calls)\n", speed.times_real_time,
                        speed.call_seconds);
    const auto midi_out = host.midi_output();
    if (!midi_out_path.empty()) {
        write_file_bytes(midi_out_path, encode_midi_capture(midi_out, ro.sample_rate));
        out << "captured " << midi_out.size() << " MIDI events to " << midi_out_path << "\n";
    }
    if (midi_list_path == "-") {
        out << midi_capture_listing(midi_out, ro.sample_rate);
    } else if (!midi_list_path.empty()) {
        const std::string text = midi_capture_listing(midi_out, ro.sample_rate);
        write_file_bytes(midi_list_path, std::vector<uint8_t>(text.begin(), text.end()));
        out << "listed " << midi_out.size() << " MIDI events in " << midi_list_path << "\n";
    }
    return 0;
}

} // namespace qvhost
