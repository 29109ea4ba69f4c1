// Sliders and "Patch Select" through the real document and
// shell, end to end through the entry point and the host tool: a 1 kHz tone
// (5 V) through "Volume" (a knob, 0..10) and "Gate" (a toggle button) in a
// container with four programs (tests/plugins/corvalune/control_patch.json:
// "Half" volume 5, "Full" 10, "Quiet" 1, "Shut" gate 0; a "Label" text entry
// reading "all the way" in "Full"), and the default instrument's sliders and
// programs.
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/midi_capture.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/state_steps.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qvhost;

namespace {

constexpr double rate = 44100.0;
constexpr double tone_peak = 0.5;
// Host indices, sorted by name.
constexpr int gate = 0, label = 1, volume = 2;

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_controls_" + std::to_string(getpid()) + "_" + name))
        .string();
}

std::string run_ok(const command_args& args) {
    std::ostringstream out, err;
    EXPECT_EQ(run_qvhost(args, out, err), 0) << err.str();
    return out.str();
}

// The tone's level (its peak over 5 V) on the left channel between two
// frames.
double level_between(const audio_buffer& a, int64_t from, int64_t to) {
    return peak_level(std::span<const float>(a.channels[0]).subspan(from, to - from)) / tone_peak;
}

double level_at(const audio_buffer& a, double from, double to) {
    return level_between(a, static_cast<int64_t>(from * rate), static_cast<int64_t>(to * rate));
}

// One render through the host tool; answers the left channel.
audio_buffer render_cli(command_args args, const std::string& name) {
    const std::string wav = temp_path(name + ".wav");
    args.insert(args.begin() + 2, {"-o", wav, "-q"});
    run_ok(args);
    audio_buffer a = read_wav(wav);
    std::filesystem::remove(wav);
    return a;
}

} // namespace

TEST(CorvaluneControls, InfoListsTheProgramsAndTheSlidersWithTheirTexts) {
    const struct {
        const char* library;
        std::vector<const char*> lines;
    } rows[] = {
        {QV_CORVALUNE_CONTROLS,
         {"programs:   4 (current 0)\n    0  Half\n    1  Full\n    2  Quiet\n    3  Shut\n",
          "parameters: 3\n    0  Gate = 10.000\n    1  Label = half way\n    2  Volume = 5.000\n"}},
        {QV_CORVALUNE_PLUGIN,
         {"programs:   16 (current 0)\n    0  Init\n    1  Resonant\n    2  Slow Pad\n    3  Pluck\n    4  Patch   5\n",
          "parameters: 3\n    0  Attack = 0.000\n    1  Release = 2.000\n    2  Resonance = 2.000\n"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.library);
        const std::string out = run_ok({"info", r.library});
        for (const char* line : r.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    }

    // Another program's values, as a host reads them.
    host_context host;
    plugin_instance p(QV_CORVALUNE_CONTROLS, host);
    p.open();
    p.set_program(1);
    EXPECT_FLOAT_EQ(p.parameter(volume), 1.0f);
    EXPECT_EQ(p.parameter_display(volume), "10.000");
    EXPECT_EQ(p.parameter_display(label), "all the way");
}

TEST(CorvaluneControlsThreads, ProgramsJumpAndParametersGlideDuringARender) {
    // Changes come before the block (of 512) holding their time.
    auto block_of = [](double seconds) { return static_cast<int64_t>(seconds * rate) / 512 * 512; };
    for (const char* thread : {"audio", "ui"}) {
        SCOPED_TRACE(thread);
        const audio_buffer a = render_cli({"render", QV_CORVALUNE_CONTROLS, "-s", "1", "--changes-on", thread,
                                           "--program-at", "0.2:1", "--param-at", "0.4:Volume=0.2",
                                           "--program-at", "0.6:3", "--param-at", "0.8:Gate=1"},
                                          thread);
        EXPECT_NEAR(level_at(a, 0.02, 0.18), 0.5, 1e-4) << "Half";
        // From the UI thread at once; from the audio thread once the UI
        // side has selected it, after the block.
        const int64_t full_from = block_of(0.2) + (std::string(thread) == "ui" ? 0 : 512);
        EXPECT_NEAR(level_between(a, full_from + 8, full_from + 512), 1.0, 1e-4) << "Full, without a glide";
        EXPECT_NEAR(level_at(a, 0.25, 0.38), 1.0, 1e-4);
        // Down to 2 V over 1378 samples: half way after about 700.
        const int64_t glide_from = block_of(0.4);
        const double mid = level_between(a, glide_from + 650, glide_from + 750);
        EXPECT_GT(mid, 0.45);
        EXPECT_LT(mid, 0.75);
        EXPECT_NEAR(level_between(a, glide_from + 1400, glide_from + 2000), 0.2, 1e-4);
        EXPECT_NEAR(level_at(a, 0.45, 0.58), 0.2, 1e-4);
        EXPECT_EQ(level_at(a, 0.63, 0.78), 0.0) << "Shut";
        EXPECT_NEAR(level_at(a, 0.83, 0.98), 0.5, 1e-4) << "Shut opened";
        EXPECT_EQ(a.channels[1], a.channels[0]);
    }
}

TEST(CorvaluneControlsThreads, AMidiProgramChangeOnItsChannelSelectsTheProgramAndIsEchoedOnce) {
    // Program 2 on channel 1, then one past the four programs, one on
    // channel 6 and program 2 again: only the first does anything.
    const std::string mid = temp_path("programs.mid");
    auto record = [](double seconds, uint8_t status, uint8_t program) {
        return host_context::midi_out_record{static_cast<int64_t>(seconds * rate), {status, program, 0}};
    };
    write_file_bytes(mid, encode_midi_capture({record(0.2, 0xC0, 2), record(0.3, 0xC0, 9), record(0.4, 0xC5, 3),
                                               record(0.5, 0xC0, 2)},
                                              rate));
    const std::string listing = temp_path("echo.txt");
    const audio_buffer a =
        render_cli({"render", QV_CORVALUNE_CONTROLS, "-s", "0.7", "-m", mid, "--midi-list", listing}, "midi");
    EXPECT_NEAR(level_at(a, 0.02, 0.19), 0.5, 1e-4) << "Half";
    EXPECT_NEAR(level_at(a, 0.21, 0.69), 0.1, 1e-4) << "Quiet";
    const std::vector<uint8_t> echo = read_file_bytes(listing);
    EXPECT_EQ(std::string(echo.begin(), echo.end()), "# frame seconds status data1 data2\n"
                                                     "8820 0.200000 c0 02 ff\n");

    // The document follows: the host reads the program's values, and then
    // exactly the value it set from the audio thread.
    host_context host;
    plugin_instance p(QV_CORVALUNE_CONTROLS, host);
    render_options o;
    o.seconds = 0.7;
    render(p, read_smf_file(mid), o);
    EXPECT_FLOAT_EQ(p.parameter(volume), 0.1f);
    EXPECT_EQ(p.program(), 2) << "the host reads the program MIDI chose";
    EXPECT_EQ(host.display_updates(), 1);
    o.seconds = 0.2;
    o.changes = {{0.1, false, volume, 0.2758541f}};
    render(p, sequence_from_notes({}), o);
    EXPECT_FLOAT_EQ(p.parameter(volume), 0.2758541f) << "not rounded to the value text";
    std::filesystem::remove(mid);
    std::filesystem::remove(listing);
}

TEST(CorvaluneControls, ChunksRoundTripByteIdenticalAndTheHostReadsWhatTheyRestored) {
    host_context host;
    plugin_instance a(QV_CORVALUNE_CONTROLS, host), b(QV_CORVALUNE_CONTROLS, host);
    a.open();
    b.open();
    a.set_parameter(volume, 0.3f);
    a.set_program(2);
    a.set_parameter(volume, 0.9f);
    a.set_parameter(gate, 0.0f);
    a.set_program_name("Mine");
    const std::vector<uint8_t> bank = a.get_chunk(false);
    EXPECT_EQ(b.set_chunk(bank, false), 0);
    EXPECT_EQ(b.get_chunk(false), bank) << "the re-saved chunk is byte-identical";
    for (int program = 0; program < 4; ++program) {
        SCOPED_TRACE(program);
        a.set_program(program);
        b.set_program(program);
        EXPECT_EQ(b.program_name(program), a.program_name(program));
        for (int i : {gate, label, volume}) {
            EXPECT_EQ(b.parameter_display(i), a.parameter_display(i)) << i;
            EXPECT_FLOAT_EQ(b.parameter(i), a.parameter(i)) << i;
        }
    }
    b.set_program(2);
    EXPECT_EQ(b.program_name(2), "Mine");
    render_options o;
    o.seconds = 0.3;
    EXPECT_EQ(level_at(render(b, sequence_from_notes({}), o), 0.05, 0.25), 0.0) << "its gate closed";

    // One program, into another program of the restored instance.
    a.set_program(0);
    const std::vector<uint8_t> preset = a.get_chunk(true);
    b.set_program(3);
    EXPECT_EQ(b.set_chunk(preset, true), 0);
    EXPECT_EQ(b.get_chunk(true), preset);
    EXPECT_EQ(b.parameter_display(volume), "3.000");
    EXPECT_NEAR(level_at(render(b, sequence_from_notes({}), o), 0.05, 0.25), 0.3, 1e-4);
    EXPECT_TRUE(host.automation().empty()) << "restoring is not automation";
}

TEST(CorvaluneControls, AHostValueForATextIsKeptAsGivenUntilAChunkSetsThePatch) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_CONTROLS, host);
    p.open();
    const std::vector<uint8_t> bank = p.get_chunk(false);
    p.set_parameter(label, 0.7f);
    EXPECT_FLOAT_EQ(p.parameter(label), 0.7f);
    EXPECT_EQ(p.parameter_display(label), "half way") << "the text does not take a number";
    p.set_program(1);
    EXPECT_FLOAT_EQ(p.parameter(label), 0.7f) << "another program's text is no value either";
    EXPECT_EQ(p.parameter_display(label), "all the way");
    p.set_chunk(bank, false);
    EXPECT_EQ(p.parameter(label), 0.0f);
}

TEST(CorvaluneControls, TheDefaultInstrumentsProgramsAndSlidersChangeItsSound) {
    // An A from 0.3 s: its first 50 ms with an attack of 0, then of 5
    // (program "Slow Pad", or the slider moved there at 0.1 s).
    auto early_level = [](command_args extra, const char* name) {
        command_args args{"render", QV_CORVALUNE_PLUGIN, "-s", "0.4", "-n", "69:0.3:0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        const audio_buffer a = render_cli(args, name);
        return rms_level(channel_span(a, 0, 0.3, 0.05));
    };
    const double init = early_level({}, "init");
    const double pad = early_level({"--program-at", "0.1:2"}, "pad");
    const double slider = early_level({"--param-at", "0.1:Attack=0.5"}, "slider");
    EXPECT_GT(init, 0.01);
    EXPECT_LT(pad, 0.1 * init);
    EXPECT_NEAR(slider, pad, 0.05 * pad);
}

TEST(CorvaluneControlsThreads, HostMidiAndPanelChangesDuringAudioStayApart) {
    // The panel side floods the engine with slider changes (its ring fills
    // and it delivers them itself between blocks) while the host's program
    // changes go in with every block.
    host_context host;
    plugin_instance p(QV_CORVALUNE_CONTROLS, host);
    p.open();
    p.set_sample_rate(rate);
    p.set_block_size(64);
    p.resume();
    // Enough changes to fill the ring before the audio starts.
    for (int i = 0; i < 4000; ++i) p.set_parameter(volume, static_cast<float>(i % 11) * 0.1f);
    std::atomic<bool> done{false};
    std::vector<float> left(64), right(64);
    std::thread audio([&] {
        AEffect* e = p.effect();
        float* out[2] = {left.data(), right.data()};
        for (int block = 0; block < 1000; ++block) {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            m.deltaFrames = block % 64;
            m.midiData[0] = static_cast<char>(0xC0);
            m.midiData[1] = static_cast<char>(block % 2);
            VstEvents events{1, 0, {reinterpret_cast<VstEvent*>(&m), nullptr}};
            e->dispatcher(e, effProcessEvents, 0, 0, &events, 0.0f);
            e->processReplacing(e, nullptr, out, 64);
        }
        done = true;
    });
    for (int i = 0; !done; ++i) p.set_parameter(volume, static_cast<float>(i % 11) * 0.1f);
    audio.join();
    p.idle();
    for (float s : left) ASSERT_TRUE(std::isfinite(s));
    EXPECT_GE(p.parameter(volume), 0.0f);
    EXPECT_LE(p.parameter(volume), 1.0f);
}
