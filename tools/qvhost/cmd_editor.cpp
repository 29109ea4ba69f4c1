// qvhost editor: the effect's editor opened as a host opens it, on the
// effect's headless display (scripted, with pictures) or, with --x11, in a
// window of the X display for a person to try.

#include "framework/geometry.h"
#include "framework/gui/x11/x11_host_window.h"
#include "framework/number_text.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/editor_script.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/midi_capture.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/state_steps.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

namespace qvhost {

namespace {

using qv::test_display::input_request;

// Serves both modes: headless it is the step by which the display is advanced without sleeping, on
// X11 a real sleep between idle calls.
constexpr uint32_t idle_period_ms = 10;

struct editor_options {
    std::string path, script, png, fonts, midi_list;
    state_steps setup;
    int width = 0, height = 0; // 0: the editor's size
    bool x11 = false;
    double sample_rate = 44100.0;
    VstInt32 block_size = 512;
};

// Each number must use up all the text on its side of the first x. "640x480" has 3 characters on
// each side and passes; "640x480px" leaves 5 after the x, of which the number uses 3, and is
// refused.
void read_size(const std::string& text, editor_options& o) {
    const size_t x = text.find('x');
    int used_w = 0, used_h = 0;
    const long w = x == std::string::npos ? 0 : qv::parse_long32(text.substr(0, x).c_str(), 10, &used_w);
    const long h = x == std::string::npos ? 0 : qv::parse_long32(text.c_str() + x + 1, 10, &used_h);
    if (x == std::string::npos || used_w != static_cast<int>(x) || used_h != static_cast<int>(text.size() - x - 1) ||
        w < 1 || h < 1 || w > 16384 || h > 16384)
        throw host_error(exit_code::usage, "--size takes WIDTHxHEIGHT, each 1 to 16384 ('" + text + "')");
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
}

// The plug-in's font library reads the file from its own folder: hand it an
// absolute path, and refuse one that is not there rather than draw no text.
std::string font_config_path(const std::string& text) {
    // The error_code forms turn a file system error into the usage message below instead of a
    // separate exception.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(text, ec);
    if (ec || !std::filesystem::is_regular_file(p, ec))
        throw host_error(exit_code::usage, "--fonts takes a font configuration file ('" + text + "' is none)");
    return p.string();
}

// Fills the options in one pass, then checks the combinations, so their order on the command line
// does not matter. The first positional argument is the plug-in; a second one ends in unknown().
editor_options read_options(const command_args& args) {
    editor_options o;
    option_reader opts(args);
    while (opts.next()) {
        // The setup steps get the first look at an option, and one they take is not tried against
        // the names below.
        if (o.setup.read(opts)) continue;
        if (opts.is("--size")) read_size(opts.value(), o);
        else if (opts.is("--script")) o.script = opts.value();
        else if (opts.is("--png")) o.png = opts.value();
        else if (opts.is("--fonts")) o.fonts = font_config_path(opts.value());
        else if (opts.is("--midi-list")) o.midi_list = opts.value();
        else if (opts.is("--x11")) o.x11 = true;
        else if (opts.is("--rate", "-r")) o.sample_rate = opts.number_value();
        else if (opts.is("--block", "-b")) o.block_size = static_cast<VstInt32>(opts.integer_value());
        else if (opts.is_positional() && o.path.empty()) o.path = opts.current();
        else opts.unknown();
    }
    if (o.path.empty()) throw host_error(exit_code::usage, "editor needs a plug-in library (qvhost editor PLUGIN.so)");
    if (!o.x11 && o.png.empty()) throw host_error(exit_code::usage, "editor needs --png FILE (or --x11)");
    if (o.x11 && (!o.script.empty() || !o.png.empty() || !o.midi_list.empty()))
        throw host_error(exit_code::usage, "--x11 shows the editor to a person: no --script, --png or --midi-list");
    return o;
}

// The editor's size as the effect gives it before it opens.
CSize editor_size(plugin_instance& plugin) {
    // The effect hands back a pointer to its own rectangle, which is copied out at once. A refusal
    // or a null pointer gives a default size, and run_editor raises the window to at least 1 x 1.
    ERect* r = nullptr;
    if (!plugin.dispatch(effEditGetRect, 0, 0, &r) || !r) return {};
    return {r->right - r->left, r->bottom - r->top};
}

void open_editor(plugin_instance& plugin, void* host_window) {
    if (plugin.dispatch(effEditOpen, 0, 0, host_window) != 1)
        throw host_error(exit_code::editor_refused, "the effect's editor refused to open");
}

// What a script step does to the effect and its display.
class script_runner {
public:
    // Keeps references only, so the plug-in, display, options and stream must outlive the runner.
    script_runner(plugin_instance& plugin, editor_display& display, const editor_options& o, std::ostream& out)
        : plugin_(plugin), display_(display), options_(o), out_(out) {}

    void run(const editor_step& s);
    // The automation calls heard since the last report, one line each.
    void report_automation();
    // Suspends the effect a play left running.
    void stop_playing();

private:
    // Advances the display before the effect's idle call, so timers due in that step can be seen
    // by the call.
    void idle(int calls) {
        for (int i = 0; i < calls; ++i) {
            display_.advance(idle_period_ms);
            plugin_.idle();
        }
    }
    // One idle call follows the input, giving the effect a chance to act on it before the step's
    // automation is reported.
    void gesture(input_request r) {
        if (!display_.input(r)) throw host_error(exit_code::failure, "the effect's display refused an input");
        plugin_.idle();
    }
    void render(double seconds, bool play);

    plugin_instance& plugin_;
    editor_display& display_;
    const editor_options& options_;
    std::ostream& out_;
    size_t automation_seen_ = 0;
    bool playing_ = false;
    int64_t play_frame_ = 0; // where the next play goes on from
};

// Carries out one step, then prints the automation it caused, so those lines follow the step's own
// output.
void script_runner::run(const editor_step& s) {
    input_request r;
    r.x = s.x;
    r.y = s.y;
    switch (s.kind) {
    case editor_step::click:
        r.kind = input_request::click;
        r.button = s.button;
        gesture(r);
        break;
    case editor_step::drag:
        r.kind = input_request::drag;
        r.to_x = s.to_x;
        r.to_y = s.to_y;
        r.steps = s.count;
        gesture(r);
        break;
    case editor_step::key:
        r.kind = input_request::key_press;
        r.key = s.key_code;
        r.character = s.character;
        gesture(r);
        break;
    case editor_step::chars:
        r.kind = input_request::type;
        r.text = s.text.c_str();
        gesture(r);
        break;
    case editor_step::wheel:
        r.kind = input_request::wheel;
        r.notches = s.count;
        gesture(r);
        break;
    case editor_step::idle: idle(s.count); break;
    // Rounds up to whole idle periods: 25 ms gives (25 + 9) / 10 = 3 calls, 30 ms also 3, and 1 ms
    // still gives one.
    case editor_step::wait: idle((s.count + int(idle_period_ms) - 1) / int(idle_period_ms)); break;
    case editor_step::snapshot:
        if (!display_.write_png(s.text)) throw host_error(exit_code::failure, "cannot write " + s.text);
        out_ << "snapshot " << s.text << "\n";
        break;
    case editor_step::render: render(s.seconds, false); break;
    case editor_step::play: render(s.seconds, true); break;
    }
    report_automation();
}

// A play leaves the effect running and the next play continues it; a render stands alone and ends
// a running play first.
void script_runner::render(double seconds, bool play) {
    render_options ro;
    ro.sample_rate = options_.sample_rate;
    ro.block_size = options_.block_size;
    ro.seconds = seconds;
    if (play) {
        // Only the first play of a run resumes the effect. If it returns 44100 frames, the next
        // starts at frame 44100 without another resume.
        ro.resume = !playing_;
        ro.suspend = false;
        ro.start_frame = play_frame_;
    } else {
        stop_playing();
    }
    // The qualified name is needed, as plain render would find this member function. The sequence
    // has no notes, so the script's gestures and the effect's state decide what sounds.
    const audio_buffer audio = qvhost::render(plugin_, sequence_from_notes({}), ro);
    if (play) {
        playing_ = true;
        play_frame_ += static_cast<int64_t>(audio.frames());
    }
    out_ << qv::format_c("%s %g s:", play ? "play" : "render", seconds);
    for (size_t c = 0; c < audio.channels.size(); ++c) {
        const std::vector<float>& ch = audio.channels[c];
        out_ << qv::format_c(" channel %zu peak %.6f last %.6f", c + 1, peak_level(ch), ch.empty() ? 0.0 : ch.back());
    }
    out_ << "\n";
}

// With nothing playing no suspend is sent. The position returns to 0, so a later play starts over.
void script_runner::stop_playing() {
    if (playing_) plugin_.suspend();
    playing_ = false;
    play_frame_ = 0;
}

void script_runner::report_automation() {
    // automation_seen_ carries over between steps, so a record is printed once. The first report
    // also covers calls the host recorded before the runner existed, such as during setup or
    // opening.
    const std::vector<host_context::automation_record> heard = plugin_.host().automation();
    for (; automation_seen_ < heard.size(); ++automation_seen_)
        out_ << qv::format_c("automate %d %.6f\n", heard[automation_seen_].index, heard[automation_seen_].value);
}

// Every MIDI message the effect sent during the script's renders and plays.
void write_midi_list(const std::string& path, const host_context& host, double sample_rate, std::ostream& out) {
    const auto midi_out = host.midi_output();
    const std::string text = midi_capture_listing(midi_out, sample_rate);
    if (path == "-") {
        out << text;
        return;
    }
    write_file_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    out << "listed " << midi_out.size() << " MIDI events in " << path << "\n";
}

// No path means no steps, and run_headless then takes its picture after the first idle call alone.
std::vector<editor_step> read_script(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path);
    if (!in) throw host_error(exit_code::failure, "cannot read the script " + path);
    return parse_editor_script(in, path);
}

// The order matters: the script is parsed before anything opens, so a bad one fails early, and the
// display must have started before it can supply the host window. The final picture is taken while
// the editor is still open, and the editor closes before its display stops.
int run_headless(plugin_instance& plugin, const editor_options& o, CSize size, std::ostream& out) {
    const std::vector<editor_step> steps = read_script(o.script);
    editor_display display(plugin);
    const std::string fonts = o.fonts.empty() ? pinned_fonts_file() : o.fonts;
    if (!display.start(size.cx, size.cy, fonts))
        throw host_error(exit_code::editor_refused, "the effect offers no headless display (try --x11)");
    open_editor(plugin, display.host_window());
    script_runner runner(plugin, display, o, out);
    editor_step first_idle;
    first_idle.count = 1; // the host's first idle call after the open
    runner.run(first_idle);
    for (const editor_step& s : steps) runner.run(s);
    // Suspends a play the script left running before the MIDI list is written and the effect is
    // closed.
    runner.stop_playing();
    if (!o.midi_list.empty()) write_midi_list(o.midi_list, plugin.host(), o.sample_rate, out);
    if (!display.write_png(o.png)) throw host_error(exit_code::failure, "cannot write " + o.png);
    out << "picture " << o.png << "\n";
    plugin.dispatch(effEditClose);
    display.stop();
    return 0;
}

// Runs in real time until poll() reports the end. The window object outlives the effEditClose
// call, as it is a local of this function.
int run_x11(plugin_instance& plugin, CSize size, std::ostream& out) {
    qv::gui::x11_host_window window;
    CString why;
    if (!window.open(size.cx, size.cy, plugin.effect_name().c_str(), &why))
        throw host_error(exit_code::failure, std::string("no window on the X display: ") + why.c_str());
    // An X window id is an integer, while effEditOpen takes its parent window as a pointer, so the
    // id travels as the pointer's value.
    open_editor(plugin, reinterpret_cast<void*>(static_cast<uintptr_t>(window.id())));
    out << "the editor is open; close its window to end\n" << std::flush;
    while (window.poll()) {
        plugin.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(idle_period_ms));
    }
    plugin.dispatch(effEditClose);
    return 0;
}

} // namespace

int run_editor(const command_args& args, std::ostream& out, std::ostream&) {
    const editor_options o = read_options(args);
    // Declared before the plug-in, so it is destroyed after it and the reference the plug-in was
    // given stays valid.
    host_context host;
    plugin_instance plugin(o.path, host);
    plugin.open();
    plugin.set_sample_rate(o.sample_rate);
    plugin.set_block_size(o.block_size);
    // Applied once the effect is open and has its rate and block size, and before the editor's
    // size is asked for.
    o.setup.apply(plugin);
    if (!(plugin.effect()->flags & effFlagsHasEditor))
        throw host_error(exit_code::editor_refused, "the effect has no editor");
    const CSize rect = editor_size(plugin);
    // read_size sets both sides or throws, so testing the width is enough. Without --size, an
    // editor that reports 0 x 0 gets a window of 1 x 1.
    const CSize size = o.width > 0 ? CSize(o.width, o.height) : CSize(std::max(1, int(rect.cx)), std::max(1, int(rect.cy)));
    out << "editor " << rect.cx << " x " << rect.cy << " in a window of " << size.cx << " x " << size.cy << "\n";
    return o.x11 ? run_x11(plugin, size, out) : run_headless(plugin, o, size, out);
}

} // namespace qvhost
