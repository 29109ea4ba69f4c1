// qvhost render: plays MIDI (and audio, for effects) into an effect and
// writes what it outputs. In steps: the command line becomes a
// render_request, the request is checked, the effect is set up, then either
// the bench runs or the render does and its report is printed.

#include "framework/number_text.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/midi_capture.h"
#include "tools/qvhost/render_bench.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/sound_file.h"
#include "tools/qvhost/state_steps.h"
#include "tools/qvhost/wav_file.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <unistd.h>

namespace qvhost {

namespace {

// Renders an effect's output to a WAV file or times the effect, as one command line asks. A single
// render_request travels through the steps: parsing fills it, set_lengths settles its duration,
// set_up_effect adds the resolved changes and show_progress adds a callback, after which render
// reads its options. The order matters: checks that need only the command line come first, then
// the MIDI and audio inputs are read, and the library is loaded last, so a bad request fails
// before the effect runs. Names of parameters and programs stay text until the effect is open.
const char* const render_help = R"(usage: qvhost render PLUGIN.so -o OUT.wav [options]
       qvhost render PLUGIN.so --bench [--voices 1,8,16] [options]
  -o, --out FILE        the WAV file to write
  -s, --seconds N       length of the render (default: the end of the input or of the MIDI plus
                        1 s, whichever is later, else 2 s)
  -r, --rate HZ         sample rate (default 44100; 1000 to 768000)
  -b, --block N         frames per processReplacing call (default 512; 1 to 65536)
      --format F        float (32-bit float, the default) or pcm16 (16-bit PCM)
  -i, --input FILE      feed an audio file (WAV, AIFF, FLAC, ...) to the effect's inputs, its
                        channels in order; its rate must be the render's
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
    // Only the first colon splits, so the rest may hold further colons: "0.5:Gain=0.3" gives 0.5
    // and leaves "Gain=0.3" in rest. Without a colon, t is the whole text and the test below
    // throws before colon + 1 is used.
    const size_t colon = text.find(':');
    int used = 0;
    const std::string t = text.substr(0, colon);
    const double seconds = qv::parse_double(t.c_str(), &used);
    // The number must use up all of t, so "1x:3" is refused. Writing !(seconds >= 0) refuses NaN
    // as well as negative times, and isfinite refuses infinity.
    if (colon == std::string::npos || t.empty() || used != static_cast<int>(t.size()) || !(seconds >= 0) ||
        !std::isfinite(seconds))
        throw host_error(exit_code::usage, std::string(option) + " '" + text +
                                               "': expected a time in seconds, a colon and the change");
    rest = text.substr(colon + 1);
    return seconds;
}

// A timed change as it was typed. It becomes a timed_change in set_up_effect, once there is an
// effect to look the target up in.
struct pending_change {
    double seconds;
    bool program;
    std::string target; // parameter or program number
    // Used by parameter changes; program changes leave it at 0.
    float value;
};

// What the command line asks for.
struct render_request {
    bool help = false;
    std::string path, out_path, midi_path, input_path, midi_out_path, midi_list_path;
    std::vector<note_spec> notes;
    render_options ro;
    // seconds counts as a request only when seconds_given is set; otherwise set_lengths picks the
    // length.
    double seconds = 0, bpm = 120.0;
    // Tells an explicit "-s 0" from no -s at all, as both leave seconds at 0.
    bool seconds_given = false;
    wav_format format = wav_format::float32;
    bool quiet = false;
    state_steps setup;
    // In command-line order until set_up_effect sorts it by time.
    std::vector<pending_change> pending;
    bool bench = false;
    std::vector<int> bench_voices = {1, 8, 16};
};

// Long renders show how far they are: one updating line on a terminal,
// else a line every tenth.
constexpr double long_render_seconds = 10.0;

// --- parsing ----------------------------------------------------------------------

// The options of changes during the render; false when it is none of them.
bool read_change_option(option_reader& opts, render_request& r) {
    if (opts.is("--param-at")) {
        pending_change c{0, false, {}, 0};
        std::string rest;
        c.seconds = split_time(opts.value(), "--param-at", rest);
        parse_parameter_setting(rest, c.target, c.value);
        r.pending.push_back(c);
    } else if (opts.is("--program-at")) {
        pending_change c{0, true, {}, 0};
        // The text after the colon goes into target unparsed, because parse_program needs the open
        // plug-in.
        c.seconds = split_time(opts.value(), "--program-at", c.target);
        r.pending.push_back(c);
    } else if (opts.is("--changes-on")) {
        const std::string w = opts.value();
        if (w != "audio" && w != "ui")
            throw host_error(exit_code::usage, "--changes-on is audio or ui, not '" + w + "'");
        r.ro.changes_on_audio_thread = w == "audio";
    } else {
        return false;
    }
    return true;
}

// Files read and written; false when it is none of them.
bool read_file_option(option_reader& opts, render_request& r) {
    if (opts.is("--out", "-o"))
        r.out_path = opts.value();
    else if (opts.is("--midi", "-m"))
        r.midi_path = opts.value();
    else if (opts.is("--input", "-i"))
        r.input_path = opts.value();
    else if (opts.is("--midi-out"))
        r.midi_out_path = opts.value();
    else if (opts.is("--midi-list"))
        r.midi_list_path = opts.value();
    else if (opts.is("--format")) {
        const std::string f = opts.value();
        // Both spellings are checked here, so the line below may treat whatever is not "float" as
        // pcm16.
        if (f != "float" && f != "pcm16")
            throw host_error(exit_code::usage, "--format is float or pcm16, not '" + f + "'");
        r.format = f == "float" ? wav_format::float32 : wav_format::pcm16;
    } else {
        return false;
    }
    return true;
}

// Length, rate, block, notes, tempo and the bench; false when it is none of them.
bool read_play_option(option_reader& opts, render_request& r) {
    if (opts.is("--seconds", "-s")) {
        r.seconds = opts.number_value();
        r.seconds_given = true;
    } else if (opts.is("--rate", "-r")) {
        r.ro.sample_rate = opts.number_value();
    } else if (opts.is("--block", "-b")) {
        r.ro.block_size = static_cast<VstInt32>(opts.integer_value());
    } else if (opts.is("--note", "-n")) {
        r.notes.push_back(parse_note_spec(opts.value()));
    } else if (opts.is("--tempo")) {
        r.bpm = opts.number_value();
        // The range is tested in the negated form so that NaN, which fails both comparisons, is
        // refused too.
        if (!(r.bpm > 0 && r.bpm <= 1000)) throw host_error(exit_code::usage, "--tempo must lie above 0 and up to 1000");
    } else if (opts.is("--bench")) {
        r.bench = true;
    } else if (opts.is("--voices")) {
        // Takes effect together with --bench; a plain render does not look at it.
        r.bench_voices = parse_voice_counts(opts.value());
    } else if (opts.is("--quiet", "-q")) {
        r.quiet = true;
    } else {
        return false;
    }
    return true;
}

// Turns the arguments into a request without judging how they fit together, which is left to
// check_render_request.
render_request parse_render_args(const command_args& args) {
    option_reader opts(args);
    render_request r;
    while (opts.next()) {
        if (opts.is("--help", "-h")) {
            r.help = true;
            // Returns at once, so arguments after --help are not looked at and a missing library
            // path is no error.
            return r;
        }
        // Each reader returns false for an option it does not know, and || stops at the first that
        // takes it. The set-up steps come first, so they would win if a name were ever added to
        // two readers.
        if (r.setup.read(opts) || read_change_option(opts, r) || read_file_option(opts, r) ||
            read_play_option(opts, r))
            continue;
        if (opts.is_positional() && r.path.empty())
            r.path = opts.current();
        else
            opts.unknown();
    }
    return r;
}

// Options that contradict each other or lie out of range: usage errors.
void check_render_request(const render_request& r) {
    if (r.path.empty()) throw host_error(exit_code::usage, "render needs a plug-in library (qvhost render --help)");
    // The bench returns before anything is written, so an output file named beside it would
    // silently never appear.
    if (r.bench && !(r.out_path.empty() && r.midi_out_path.empty() && r.midi_list_path.empty()))
        throw host_error(exit_code::usage, "render --bench writes no files (leave out -o and --midi-out/-list)");
    if (!r.bench && r.out_path.empty()) throw host_error(exit_code::usage, "render needs an output file (-o OUT.wav)");
    if (r.seconds < 0) throw host_error(exit_code::usage, "--seconds must not be negative");
    // Works on a copy because the request is const and its final length is not known yet. The
    // length checked here is the one from -s, or 0 when there was none.
    render_options ro = r.ro;
    ro.seconds = r.seconds;
    try {
        check_render_options(ro);
    } catch (const host_error& e) {
        // Keeps the message but changes the exit code: here a value out of range comes from the
        // command line, so it counts as a usage error.
        throw host_error(exit_code::usage, e.what());
    }
}

// --- set-up ------------------------------------------------------------------------

// The notes of -n merged into the MIDI file's events, in time order.
midi_sequence load_midi(const render_request& r) {
    // The --tempo value goes into this sequence. When a MIDI file is given, only the events and
    // the end time are taken from it, so the file's own tempo stands.
    midi_sequence midi = sequence_from_notes(r.notes, r.bpm);
    if (r.midi_path.empty()) return midi;
    midi_sequence file = read_smf_file(r.midi_path);
    file.events.insert(file.events.end(), midi.events.begin(), midi.events.end());
    // The sort must be stable: events at the same time keep their order, with those of the file
    // ahead of the -n notes appended after them.
    std::stable_sort(file.events.begin(), file.events.end(),
                     [](const midi_event& a, const midi_event& b) { return a.seconds < b.seconds; });
    file.end_seconds = std::max(file.end_seconds, midi.end_seconds);
    return file;
}

// The render's length and, for the bench, the options of its runs.
void set_lengths(render_request& r, const midi_sequence& midi, const audio_buffer* input, render_options& bench_ro) {
    // A sequence that ends at 3 s gives 4 s, leaving a second for the sound to die away; an input
    // of 5 s raises that to 5. With neither, it stays 0 and the render falls back to 2 s.
    double natural = midi.events.empty() ? 0.0 : midi.end_seconds + 1.0;
    if (input) natural = std::max(natural, input->seconds());
    r.ro.seconds = r.seconds_given ? r.seconds : natural > 0 ? natural : 2.0;
    // Only the pointer is kept, so the caller's buffer must outlive the render.
    r.ro.input = input;
    if (!r.bench) return;
    // Copied after the input is set, so the bench runs get it too. The changes are not resolved
    // yet; run_render_bench adds them.
    bench_ro = r.ro;
    bench_ro.seconds = r.seconds_given ? r.seconds : 3.0;
    // The untimed lead-in is half a second but at most a quarter of the run: 3 s gives 0.5, 1 s
    // gives 0.25.
    bench_ro.timing_from_seconds = std::min(0.5, bench_ro.seconds / 4);
    // In bench mode r.ro is left for playing the MIDI file, which without -s runs for its natural
    // length, not for the bench's 3 s or the 2 s fallback.
    if (!r.seconds_given) r.ro.seconds = natural;
    if (!(bench_ro.seconds > 0)) throw host_error(exit_code::usage, "render --bench needs a length above 0");
}

// Before the library loads: a change past the end is a bad command line.
void check_changes_fit(const render_request& r, double last_second) {
    for (const pending_change& c : r.pending)
        if (c.seconds >= last_second)
            throw host_error(exit_code::usage, qv::format_c("a change at %g s lies beyond the render's end (%g s)",
                                                            c.seconds, last_second));
}

// Opens the effect, runs the set-up steps and resolves the timed changes
// against its parameters and programs.
void set_up_effect(render_request& r, plugin_instance& plugin) {
    // The order matters: the effect must be open before it can be given a rate and block size, the
    // set-up steps then act on a configured effect, and the changes are resolved last because
    // names need the effect to be looked up.
    plugin.open();
    plugin.set_sample_rate(r.ro.sample_rate);
    plugin.set_block_size(r.ro.block_size);
    r.setup.apply(plugin);
    // Stable, so two changes at the same second are made in the order they were typed.
    std::stable_sort(r.pending.begin(), r.pending.end(),
                     [](const pending_change& a, const pending_change& b) { return a.seconds < b.seconds; });
    for (const pending_change& c : r.pending) {
        timed_change t;
        t.seconds = c.seconds;
        t.program = c.program;
        t.index = c.program ? parse_program(plugin, c.target) : find_parameter(plugin, c.target);
        t.value = c.value;
        r.ro.changes.push_back(t);
    }
}

// --- the bench, the render and its report ------------------------------------------

int run_render_bench(const render_request& r, plugin_instance& plugin, const midi_sequence& midi,
                     render_options bench_ro, std::ostream& out) {
    // bench_ro was copied from r.ro before set_up_effect resolved the changes, so they have to be
    // carried over here.
    bench_ro.changes = r.ro.changes;
    out << qv::format_c("bench: %.0f Hz, block %d, %.1f s a run (timed after %.2f s), fastest of 3\n",
                        r.ro.sample_rate, r.ro.block_size, bench_ro.seconds, bench_ro.timing_from_seconds);
    // Flushed so that the table is visible while the MIDI file is still playing.
    out << bench_table(run_bench(plugin, bench_ro, r.bench_voices)) << std::flush;
    if (!r.midi_path.empty()) {
        render_stats stats;
        // Uses r.ro, not bench_ro, so the MIDI run has its own length. The audio it returns is
        // dropped; only the statistics matter here.
        render(plugin, midi, r.ro, &stats);
        const bench_row row = row_from_stats(0, stats, r.ro.sample_rate);
        out << qv::format_c("%s: %.3f s in %.4f s of audio calls, %.1f x real time\n", r.midi_path.c_str(),
                            row.seconds, row.call_seconds, row.times_real_time);
    }
    return 0;
}

// The progress line of long renders, on standard error.
void show_progress(render_request& r, std::ostream& err) {
    // Has to run before render, since it only installs the callback that render is given with the
    // options.
    if (r.quiet || r.ro.seconds < long_render_seconds) return;
    // The terminal test looks at the process's standard error, so it counts only when err really
    // is std::cerr. Any other stream gets whole lines.
    const bool tty = &err == &std::cerr && isatty(STDERR_FILENO);
    const double rate = r.ro.sample_rate;
    // err is held by reference and must outlive the callback. shown keeps the last percentage
    // printed between calls, which is why the lambda is mutable.
    r.ro.progress = [&err, tty, rate, shown = -1](int64_t done, int64_t total) mutable {
        const int pct = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        // A terminal is redrawn when the percentage changes, other output when its tenth does. As
        // -1 / 10 is 0 in C++, 0 to 9 % print no line there; 12 % prints the first and 20 % the
        // next.
        if (tty ? pct == shown : pct / 10 == shown / 10) return;
        shown = pct;
        const std::string line =
            qv::format_c("rendering %.1f of %.1f s (%d%%)", done / rate, total / rate, pct);
        err << (tty ? "\r" + line : line + "\n") << std::flush;
        // The percentage rounds down, so it reaches 100 only when done equals total. The early
        // return stops a repeated final call, so the line is ended once.
        if (tty && done == total) err << "\n";
    };
}

// Counts the notes that start before the given time. The mask drops the channel, so 0x93 counts as
// 0x90, and a note-on with velocity 0 is left out because MIDI treats it as a note-off.
int64_t note_ons_before(const midi_sequence& midi, double seconds) {
    int64_t n = 0;
    for (const midi_event& m : midi.events)
        if (m.seconds < seconds && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0) ++n;
    return n;
}

// The loudest peak over all channels, 0 when there are none. It measures both the render and, for
// the silence warning, the input.
double peak_of(const audio_buffer& audio) {
    double peak = 0;
    for (const auto& c : audio.channels) peak = std::max(peak, peak_level(c));
    return peak;
}

void print_render_report(const render_request& r, const audio_buffer& audio, double peak, const render_stats& stats,
                         int effect_inputs, std::ostream& out) {
    // Channel levels are combined by power, not averaged directly: 0.3 and 0.4 give sqrt((0.09 +
    // 0.16) / 2), about 0.354.
    double sum_sq = 0;
    for (const auto& c : audio.channels) {
        const double rms = rms_level(c);
        sum_sq += rms * rms;
    }
    // With no channels the level is 0, which avoids a division by zero.
    const double rms = audio.channels.empty() ? 0 : std::sqrt(sum_sq / audio.channels.size());
    if (r.ro.input)
        out << "input " << r.input_path
            << qv::format_c(": %zu channels into %d inputs\n", r.ro.input->channels.size(), effect_inputs);
    out << qv::format_c("rendered %.3f s (%lld frames, %zu channels, %.0f Hz, block %d, %lld MIDI events) to ",
                        audio.seconds(), static_cast<long long>(audio.frames()), audio.channels.size(),
                        audio.sample_rate, r.ro.block_size, static_cast<long long>(stats.events_sent))
        << r.out_path << (r.format == wav_format::float32 ? " as 32-bit float\n" : " as 16-bit PCM\n");
    out << qv::format_c("peak %.2f dBFS (%.5f), RMS %.2f dBFS (%.5f)\n", amplitude_to_db(peak), peak,
                        amplitude_to_db(rms), rms);
    const bench_row speed = row_from_stats(0, stats, r.ro.sample_rate);
    out << qv::format_c("speed %.1f x real time (%.4f s in the audio calls)\n", speed.times_real_time,
                        speed.call_seconds);
}

// A broken patch renders silence: say so rather than report a good render.
void warn_if_silent(const render_request& r, const midi_sequence& midi, double peak, std::ostream& err) {
    if (peak > 0) return;
    // Only notes that start within the render count, since a later one could not have sounded in
    // it.
    const int64_t notes = note_ons_before(midi, r.ro.seconds);
    const bool input_sounds = r.ro.input && peak_of(*r.ro.input) > 0;
    // With no notes and a silent or absent input, silence is the expected result, so nothing is
    // said.
    if (notes == 0 && !input_sounds) return;
    err << "qvhost: warning: the render is silent although "
        << (notes > 0 ? std::to_string(notes) + (notes == 1 ? " note was" : " notes were") + " played"
                      : std::string("its input was not"))
        << "; the effect's own messages above may say why\n";
}

// Has to follow the render, as it saves what the host collected while the effect ran. The sample
// rate is passed along so that frame positions can be turned into times.
void write_midi_outputs(const render_request& r, const host_context& host, std::ostream& out) {
    const auto midi_out = host.midi_output();
    if (!r.midi_out_path.empty()) {
        write_file_bytes(r.midi_out_path, encode_midi_capture(midi_out, r.ro.sample_rate));
        out << "captured " << midi_out.size() << " MIDI events to " << r.midi_out_path << "\n";
    }
    // "-" sends the listing to out itself, without the closing summary line that a file gets.
    if (r.midi_list_path == "-") {
        out << midi_capture_listing(midi_out, r.ro.sample_rate);
    } else if (!r.midi_list_path.empty()) {
        const std::string text = midi_capture_listing(midi_out, r.ro.sample_rate);
        write_file_bytes(r.midi_list_path, std::vector<uint8_t>(text.begin(), text.end()));
        out << "listed " << midi_out.size() << " MIDI events in " << r.midi_list_path << "\n";
    }
}

} // namespace

int run_render(const command_args& args, std::ostream& out, std::ostream& err) {
    render_request r = parse_render_args(args);
    if (r.help) {
        out << render_help << state_steps::help_text();
        return 0;
    }
    check_render_request(r);
    const midi_sequence midi = load_midi(r);
    // Lives in this scope because r.ro.input points at it until the render is done.
    audio_buffer input;
    if (!r.input_path.empty()) input = read_sound_file(r.input_path);
    render_options bench_ro;
    set_lengths(r, midi, r.input_path.empty() ? nullptr : &input, bench_ro);

    // A bench is measured against the length of its own runs, which may differ from that of r.ro.
    check_changes_fit(r, r.bench ? bench_ro.seconds : r.ro.seconds);

    host_context host;
    // Set before the plug-in is constructed, so the effect finds the offline level in place from
    // its first call to the host.
    host.process_level = kVstProcessLevelOffline;
    plugin_instance plugin(r.path, host);
    set_up_effect(r, plugin);
    // Leaves before show_progress, so no progress callback runs inside the timed calls.
    if (r.bench) return run_render_bench(r, plugin, midi, bench_ro, out);

    show_progress(r, err);
    render_stats stats;
    const audio_buffer audio = render(plugin, midi, r.ro, &stats);
    // Written before the report, so a failed write does not leave a line claiming the file was
    // rendered.
    write_wav(r.out_path, audio, r.format);
    const double peak = peak_of(audio);
    print_render_report(r, audio, peak, stats, plugin.effect()->numInputs, out);
    warn_if_silent(r, midi, peak, err);
    write_midi_outputs(r, host, out);
    return 0;
}

} // namespace qvhost
