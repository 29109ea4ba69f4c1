// End to end through the test instrument: the host tool loads it, plays
// notes into it and the measurements find its pitch, level and timing.

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace qvhost;

namespace {

// The process id keeps test runs in parallel apart. Nothing is created here, so each test removes
// the files it made.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qvhost_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// Equal temperament with note 69 at 440 Hz: note 64 is five semitones below, 440 * 2^(-5/12) =
// 329.63 Hz.
double note_hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

struct run_result {
    int code;
    std::string out, err;
};

// Calls the tool's entry function in this process and returns its exit code with both output
// streams as text.
run_result run(const command_args& args) {
    std::ostringstream out, err;
    int code = run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(QvhostRenderThreads, NotesHaveTheirPitchLevelAndOnset) {
    struct row {
        int note, velocity;
        VstInt32 block;
        double rate;
        bool audio_thread;
    };
    // The rows mix block sizes that don't divide the length or the note's start, such as 37, with
    // several rates, and run both with and without a separate audio thread. The results must not
    // depend on any of this.
    const row rows[] = {{69, 127, 512, 44100, true},
                        {60, 64, 37, 44100, true},
                        {93, 100, 1000, 48000, false},
                        {33, 127, 64, 96000, true}};
    for (const row& r : rows) {
        SCOPED_TRACE("note " + std::to_string(r.note) + " block " + std::to_string(r.block));
        // The host must be declared before the plug-in, which is built with a reference to it;
        // locals are destroyed in reverse order, so the plug-in goes first.
        host_context host;
        plugin_instance plugin(QV_SINE_PLUGIN, host);
        render_options o;
        o.sample_rate = r.rate;
        o.block_size = r.block;
        o.seconds = 1.5;
        o.audio_thread = r.audio_thread;
        render_stats stats;
        // The note is given as pitch, start, length and velocity: from 0.25 s to 1.25 s in a
        // render of 1.5 s. It becomes a note-on and a note-off, hence two events sent.
        audio_buffer a = render(plugin, sequence_from_notes({{r.note, 0.25, 1.0, r.velocity}}), o, &stats);

        ASSERT_EQ(a.channels.size(), 2u);
        ASSERT_EQ(a.frames(), static_cast<size_t>(1.5 * r.rate));
        EXPECT_EQ(stats.events_sent, 2);
        // The last block may be short, so the count is rounded up: 66150 frames in blocks of 512
        // are 129.2, so 130 blocks, while the buffer above still has exactly 66150 frames.
        EXPECT_EQ(stats.blocks, static_cast<int64_t>(std::ceil(1.5 * r.rate / r.block)));
        // Amplitude is proportional to velocity: 127 gives 0.5, 64 gives 0.252. The onset check
        // asks for 99% of it on the note's very first frame, which works because the test
        // instrument starts its wave at the crest; a wave rising from zero would pass the
        // threshold later.
        const double level = 0.5 * r.velocity / 127.0; // program "Default"
        // The note starts on its frame, whatever block it falls in.
        EXPECT_EQ(first_frame_above(a.channels[0], static_cast<float>(level * 0.99)),
                  static_cast<int64_t>(0.25 * r.rate));
        // From 0.35 s to 1.15 s, so the window stays clear of both ends of the note.
        auto steady = channel_span(a, 0, 0.35, 0.8);
        EXPECT_NEAR(cents_between(measure_pitch(steady, r.rate), note_hz(r.note)), 0.0, 1.0);
        EXPECT_NEAR(peak_level(steady), level, level * 2e-3);
        EXPECT_NEAR(rms_level(steady), level / std::sqrt(2.0), level * 2e-3);
        EXPECT_EQ(peak_level(channel_span(a, 1, 0.35, 0.8)), peak_level(steady));
        EXPECT_EQ(peak_level(channel_span(a, 0, 0.0, 0.25)), 0.0);  // before the note
        EXPECT_EQ(peak_level(channel_span(a, 0, 1.25, 0.25)), 0.0); // after it
    }
}

TEST(QvhostRenderThreads, HostMakesIdleCallsAndHearsTheEffectsWishes) {
    // No notes are needed here: the test looks at the calls between host and effect. At 44100 Hz,
    // half a second is 22050 frames, which blocks of 1000 cover in 22 full ones and a last one of
    // 50, so progress is reported 23 times.
    host_context host;
    plugin_instance plugin(QV_SINE_PLUGIN, host);
    render_options o;
    o.seconds = 0.5;
    o.block_size = 1000;
    render_stats stats;
    int64_t last_done = 0, progress_calls = 0;
    // Each report must move forward and name the same total, and the last one must reach it, so a
    // progress display can rely on ending at 100%.
    o.progress = [&](int64_t done, int64_t total) {
        EXPECT_GT(done, last_done);
        EXPECT_EQ(total, 22050);
        last_done = done;
        ++progress_calls;
    };
    render(plugin, sequence_from_notes({}), o, &stats);
    EXPECT_TRUE(host.wants_midi()); // the effect asks in resume
    EXPECT_TRUE(host.wants_idle());
    EXPECT_EQ(progress_calls, 23);
    EXPECT_EQ(last_done, 22050);
    // render() has to leave the effect suspended, ready for another render or for unloading.
    EXPECT_FALSE(plugin.is_resumed());
    // The effect counts its effIdle calls: one after every block.
    EXPECT_EQ(plugin.parameter_display(1), std::to_string(stats.blocks));
}

TEST(QvhostRenderThreads, OnlyARenderWithAutomationFromTheAudioThreadHandsBlocksToIt) {
    host_context host;
    plugin_instance plugin(QV_TEST_SYNTH, host);
    VstInt32 level = -1;
    // The parameter is looked up by name so that the test doesn't depend on its position; level
    // stays -1 if there is none, which the assertion below catches.
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        if (plugin.parameter_name(i) == "Level") level = i;
    ASSERT_GE(level, 0);
    const float start_level = plugin.parameter(level);
    const midi_sequence note = sequence_from_notes({{69, 0.0, 1.0, 127}});
    render_options o;
    o.seconds = 0.75;
    render_stats plain;
    // A render without changes, kept as the reference. It hands no blocks to the audio thread.
    const audio_buffer before = render(plugin, note, o, &plain);
    EXPECT_EQ(plain.audio_thread_blocks, 0);
    // At 44100 Hz the first two changes fall on frames 11025 and 11113, both in the block of 512
    // from 10752 to 11263, and the third on 22050 in the block from 22016. All three must be
    // counted although two share a block.
    o.changes = {{0.25, false, level, 0.5f}, {0.252, false, level, 0.25f}, {0.5, false, level, 0.75f}};
    for (bool on_audio : {true, false}) {
        SCOPED_TRACE(on_audio ? "audio" : "ui");
        o.changes_on_audio_thread = on_audio;
        // The render before left Level at 0.75; without this reset the second pass would start
        // louder and differ from the reference.
        plugin.set_parameter(level, start_level);
        render_stats stats;
        const audio_buffer a = render(plugin, note, o, &stats);
        EXPECT_EQ(stats.audio_thread_blocks, on_audio ? stats.blocks : 0);
        EXPECT_EQ(stats.changes_made, 3);
        ASSERT_EQ(a.frames(), before.frames());
        // Up to the first change the audio is what a render without changes gives.
        EXPECT_TRUE(std::equal(a.channels[0].begin(), a.channels[0].begin() + 10752, before.channels[0].begin()));
        // Frame 22528 is the start of the block after the last change, so these 4096 frames play
        // entirely at 0.75.
        EXPECT_NEAR(peak_level(std::span<const float>(a.channels[0]).subspan(22528, 4096)), 0.75, 1e-3);
    }
}

TEST(QvhostRenderThreads, CommandLineRendersAMidiFileIntoAWavFile) {
    // A format 0 file at 480 ticks per quarter and 120 bpm: note 64 from
    // 0.5 s to 1.0 s.
    const std::string mid = temp_path("notes.mid"), wav = temp_path("notes.wav");
    {
        // clang-format off
        const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                                       'M', 'T', 'r', 'k', 0, 0, 0, 14,
                                       0x83, 0x60, 0x90, 64, 127,
                                       0x83, 0x60, 0x80, 64, 0,
                                       0x00, 0xFF, 0x2F, 0x00};
        // clang-format on
        std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // No length is given, so the tool derives it from the file. The note ends at 1.0 s and a
    // second is added for the tail: 2.0 s, or 96000 frames at 48000 Hz.
    run_result r =
        run({"render", QV_SINE_PLUGIN, "-m", mid, "-o", wav, "--format=pcm16", "-r", "48000", "-q"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("rendered 2.000 s (96000 frames, 2 channels, 48000 Hz, block 512, 2 MIDI events)"),
              std::string::npos)
        << r.out; // the file's end plus a second
    // An amplitude of 0.5 is 20 * log10(0.5) = -6.02 dB.
    EXPECT_NE(r.out.find("peak -6.02 dBFS"), std::string::npos) << r.out;
    audio_buffer a = read_wav(wav);
    ASSERT_EQ(a.frames(), 96000u);
    EXPECT_EQ(a.sample_rate, 48000);
    // The note starts at 0.5 s, which is frame 24000 at 48000 Hz. The threshold 0.45 lies just
    // under the full level of 0.5.
    EXPECT_EQ(first_frame_above(a.channels[0], 0.45f), 24000);
    // This window, 0.55 s to 0.95 s, lies inside the note, away from its start and end.
    EXPECT_NEAR(cents_between(measure_pitch(channel_span(a, 0, 0.55, 0.4), 48000), note_hz(64)), 0.0, 1.0);
    EXPECT_NEAR(rms_level(channel_span(a, 0, 0.55, 0.4)), 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_EQ(peak_level(channel_span(a, 0, 1.0, 1.0)), 0.0);
    std::filesystem::remove(mid);
    std::filesystem::remove(wav);
}

TEST(QvhostInfo, PrintsWhatAUserChecksFirst) {
    run_result r = run({"info", QV_SINE_PLUGIN});
    ASSERT_EQ(r.code, 0) << r.err;
    // Each text is matched with its padding and line end, so a change in the layout fails too. The
    // flags 0x110 are CanReplacing (0x10) and IsSynth (0x100). The idle count is 0 because info
    // plays nothing.
    for (const char* line :
         {"name:       Sine Test\n", "vendor:     Corvalune\n", "product:    Sine test instrument\n",
          "unique id:  'QvSn' 0x5176536E (1366709102)\n", "inputs:     0\n", "outputs:    2\n",
          "flags:      0x00000110 CanReplacing IsSynth\n", "category:   2 Synth\n",
          "programs:   2 (current 0)\n    0  Default\n    1  Quiet\n",
          "parameters: 2\n    0  Level = -6.0 dB\n    1  Idle calls = 0\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST(QvhostCommandLine, FailuresExitNonZeroWithAClearMessage) {
    const std::string wav = temp_path("never.wav");
    // The codes tell the kinds of failure apart: 1 for a file that can't be read or written, 2 for
    // a wrong command line, 3 for a library that can't be loaded, 4 for one without an entry point
    // and 5 for an effect that refuses to open. Scripts may depend on them, so change them
    // together with this table and the one in the next test.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } rows[] = {
        {{"info", "/no/such/plugin.so"}, 3, "no plug-in library at '/no/such/plugin.so'"},
        {{"info", std::string(QV_SOURCE_DIR) + "/README.md"}, 3, "cannot load plug-in library"},
        {{"info", QV_NO_ENTRY_LIBRARY}, 4, "has no VST 2 entry point"},
        {{"render", QV_REFUSING_PLUGIN, "-o", wav}, 5, "refused to open"},
        {{"render", QV_SINE_PLUGIN}, 2, "needs an output file"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "-n", "69:0"}, 2, "PITCH:START:LENGTH"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "--rate", "fast"}, 2, "'fast' is not a number"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "--block"}, 2, "needs a value"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "-b", "0"}, 2, "block size"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "--rate", "0"}, 2, "sample rate"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "-s", "-1"}, 2, "must not be negative"},
        {{"render", QV_SINE_PLUGIN, "-o", wav, "-m", "/no/such.mid"}, 1, "cannot open MIDI file"},
        {{"render", QV_SINE_PLUGIN, "-o", "/no/such/dir/x.wav", "-s", "0.1"}, 1, "cannot write"},
        {{"info", QV_SINE_PLUGIN, "--bogus"}, 2, "unknown option '--bogus'"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    for (const auto& row : rows) {
        run_result r = run(row.args);
        EXPECT_EQ(r.code, row.code) << row.args[0] << " " << row.args[1];
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    // The refused renders that name this path must fail without leaving an output file there.
    EXPECT_FALSE(std::filesystem::exists(wav));
}

// Runs the built program through the shell, where the tests above call its entry function
// directly; this shows that main passes the code on as the process's exit status.
TEST(QvhostCommandLine, TheProgramAnswersWithItsExitCodes) {
    const struct {
        std::string args;
        int code;
    } rows[] = {
        {"help", 0},
        {std::string("info ") + QV_SINE_PLUGIN, 0},
        {"info /no/such/plugin.so", 3},
        {std::string("info ") + QV_NO_ENTRY_LIBRARY, 4},
        {std::string("info ") + QV_REFUSING_PLUGIN, 5},
        {"render", 2},
    };
    for (const auto& row : rows) {
        std::string cmd = std::string(QV_QVHOST) + " " + row.args + " >/dev/null 2>&1";
        // std::system returns a wait status and not the exit code, so it has to be taken apart
        // with WIFEXITED and WEXITSTATUS.
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), row.code) << cmd;
    }
}

TEST(QvhostPlugin, LibraryExportsOnlyItsEntryPoints) {
    // RTLD_NOW resolves all symbols at once, so an undefined one fails here with a reason from
    // dlerror. RTLD_LOCAL keeps the library's own "main" from being offered to other libraries.
    void* lib = dlopen(QV_SINE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    void* a = dlsym(lib, "VSTPluginMain");
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(dlsym(lib, "main"), a); // one function under two names
    dlclose(lib);

    const std::string listing = std::string("nm -D --defined-only ") + QV_SINE_PLUGIN + " 2>/dev/null";
    FILE* nm = popen(listing.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::string names;
    char line[512];
    while (fgets(line, sizeof line, nm)) {
        std::string s(line);
        // A line of nm ends in the symbol's name, so the text after the last blank is the name
        // with its line end. nm sorts by name, which fixes the order expected below.
        names += s.substr(s.rfind(' ') + 1);
    }
    // pclose waits for the command and gives its status. It isn't zero when the shell can't find
    // nm, and then there is no listing to judge, so the test is skipped.
    if (pclose(nm) != 0) GTEST_SKIP() << "nm is not available";
    EXPECT_EQ(names, "VSTPluginMain\nmain\n");
}
