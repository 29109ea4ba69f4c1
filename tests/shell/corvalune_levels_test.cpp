// Programs and a per-program parameter through the real document and shell,
// end to end through the entry point: a 1 kHz tone (5 V) through a level
// module whose "Level" is stored per program, in a container with a program
// selector (tests/plugins/corvalune/level_patch.json: "Quiet" 0.25, "Full"
// 1, "Off" 0; MIDI goes in to a module that plays no part in the sound).
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <thread>
#include <vector>

using namespace qvhost;

namespace {

const double tone_rms = 0.5 / std::sqrt(2.0);

// The level a render plays on its left channel from start for length seconds.
double level_of(const audio_buffer& a, double start, double length) {
    return rms_level(channel_span(a, 0, start, length)) / tone_rms;
}

audio_buffer play(plugin_instance& p, double seconds, std::vector<timed_change> changes = {}) {
    render_options o;
    o.seconds = seconds;
    o.changes = std::move(changes);
    return render(p, sequence_from_notes({}), o);
}

// Blocks of 512 frames by hand on the calling thread; answers the level of
// the last block.
double process_blocks(plugin_instance& p, int blocks) {
    AEffect* e = p.effect();
    std::vector<float> left(512), right(512);
    float* out[2] = {left.data(), right.data()};
    for (int i = 0; i < blocks; ++i) e->processReplacing(e, nullptr, out, 512);
    return rms_level(left) / tone_rms;
}

} // namespace

TEST(CorvaluneLevels, InfoShowsTheProgramsAndTheLevelAsThePatchDefinesThem) {
    std::ostringstream out, err;
    ASSERT_EQ(run_qvhost({"info", QV_CORVALUNE_LEVELS}, out, err), 0) << err.str();
    for (const char* line : {"name:       Levels - Corvalune\n", "outputs:    2\n",
                             "programs:   3 (current 0)\n    0  Quiet\n    1  Full\n    2  Off\n",
                             "parameters: 1\n    0  Level = 0.25\n"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line << "\nin:\n" << out.str();

    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    EXPECT_EQ(p.dispatch(effCanBeAutomated, 0), 1);
    EXPECT_EQ(p.parameter_name(0), "Level");
}

TEST(CorvaluneLevels, EachProgramPlaysAtItsStoredLevel) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    p.open();
    const struct {
        int program;
        double level;
        const char* name;
    } rows[] = {{0, 0.25, "Quiet"}, {1, 1.0, "Full"}, {2, 0.0, "Off"}, {0, 0.25, "Quiet"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        p.set_program(r.program);
        EXPECT_EQ(p.program(), r.program);
        EXPECT_EQ(p.program_name(r.program), r.name);
        EXPECT_FLOAT_EQ(p.parameter(0), static_cast<float>(r.level));
        const audio_buffer a = play(p, 0.3);
        EXPECT_NEAR(level_of(a, 0.05, 0.2), r.level, 1e-3);
        EXPECT_EQ(a.channels[1], a.channels[0]);
    }
    // A program change while the engine runs (UI thread) is heard at once.
    p.set_sample_rate(44100);
    p.set_block_size(512);
    p.resume();
    EXPECT_NEAR(process_blocks(p, 4), 0.25, 2e-2);
    p.set_program(1);
    EXPECT_NEAR(process_blocks(p, 2), 1.0, 2e-2);

    // The current program's name, and the others kept.
    p.set_program_name("Loud");
    EXPECT_EQ(p.program_name(1), "Loud");
    EXPECT_EQ(p.program_name(0), "Quiet");
    EXPECT_EQ(p.program_name(2), "Off");

    // The current program's values into another program alone.
    EXPECT_EQ(p.dispatch(effCopyProgram, 2), 1);
    EXPECT_EQ(p.dispatch(effCopyProgram, 3), 0);
    p.set_program(2);
    EXPECT_NEAR(process_blocks(p, 2), 1.0, 2e-2);
    p.set_program(0);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.25f);
    EXPECT_TRUE(host.automation().empty()) << "program changes are not automation";
}

// Resumed at 44.1 kHz with blocks of 512 frames, playing program 0.
void start(plugin_instance& p) {
    p.open();
    p.set_sample_rate(44100);
    p.set_block_size(512);
    p.resume();
}

TEST(CorvaluneLevelsThreads, ProgramChangeFromAnotherThreadPlaysAtTheNextBlock) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    start(p);
    EXPECT_NEAR(process_blocks(p, 4), 0.25, 2e-2);

    std::thread([&] { p.set_program(1); }).join();
    EXPECT_EQ(p.program(), 1);
    // The engine plays it with its own copy of the program's values; the
    // document follows at the next idle call.
    EXPECT_NEAR(process_blocks(p, 2), 1.0, 2e-2);
    EXPECT_FLOAT_EQ(p.parameter(0), 1.0f);
    p.idle();
    EXPECT_FLOAT_EQ(p.parameter(0), 1.0f);
    EXPECT_EQ(p.program_name(1), "Full");
    EXPECT_NEAR(process_blocks(p, 2), 1.0, 2e-2);

    // The same from the audio thread of a render, as hosts play program
    // changes; the host's idle calls between blocks pump.
    const audio_buffer a = play(p, 1.0, {{0.5, true, 2, 0}});
    EXPECT_NEAR(level_of(a, 0.1, 0.35), 1.0, 1e-3);
    EXPECT_NEAR(level_of(a, 0.53, 0.4), 0.0, 1e-6);
    EXPECT_EQ(p.program(), 2);
    EXPECT_TRUE(host.automation().empty());
}

TEST(CorvaluneLevelsThreads, TheHostsLastWordFromAnotherThreadIsWhatPlaysAndWhatItReadsBack) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    start(p);
    // Between resume and the first block.
    std::thread([&] { p.set_parameter(0, 0.7f); }).join();
    EXPECT_NEAR(process_blocks(p, 2), 0.7, 2e-2);

    // 300 values between two blocks end on the last.
    std::thread([&] {
        for (int i = 0; i < 299; ++i) p.set_parameter(0, static_cast<float>(i % 10) / 10.0f);
        p.set_parameter(0, 0.45f);
    }).join();
    EXPECT_NEAR(process_blocks(p, 2), 0.45, 2e-2);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.45f);

    // A program change, then a parameter change: the parameter's value
    // plays, before and after the document follows, and is kept for the
    // program.
    std::thread([&] {
        p.set_program(1);
        p.set_parameter(0, 0.6f);
    }).join();
    EXPECT_NEAR(process_blocks(p, 2), 0.6, 2e-2);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.6f);
    p.idle();
    EXPECT_FLOAT_EQ(p.parameter(0), 0.6f);
    EXPECT_EQ(p.program(), 1);
    EXPECT_NEAR(process_blocks(p, 4), 0.6, 2e-2);
    p.set_program(0);
    EXPECT_NEAR(process_blocks(p, 2), 0.45, 2e-2);
    p.set_program(1);
    EXPECT_NEAR(process_blocks(p, 2), 0.6, 2e-2);

    // The other order: the program's stored value plays.
    std::thread([&] {
        p.set_parameter(0, 0.1f);
        p.set_program(2);
    }).join();
    EXPECT_NEAR(process_blocks(p, 2), 0.0, 1e-6);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.0f);
    p.idle();
    EXPECT_FLOAT_EQ(p.parameter(0), 0.0f);

    // Across suspend: the value waits for the next engine's first block.
    p.suspend();
    std::thread([&] { p.set_parameter(0, 0.3f); }).join();
    EXPECT_FLOAT_EQ(p.parameter(0), 0.3f);
    p.resume();
    EXPECT_NEAR(process_blocks(p, 2), 0.3, 2e-2);
    p.idle();
    EXPECT_FLOAT_EQ(p.parameter(0), 0.3f);
    EXPECT_TRUE(host.automation().empty()) << "none of it is echoed to the host";
}

TEST(CorvaluneLevelsThreads, AutomationFromTheAudioThreadSetsTheLevelWithoutAnEcho) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_LEVELS, host);
    const audio_buffer a = play(p, 1.0, {{0.5, false, 0, 0.8f}});
    EXPECT_NEAR(level_of(a, 0.1, 0.35), 0.25, 1e-3);
    EXPECT_NEAR(level_of(a, 0.55, 0.4), 0.8, 1e-3);
    EXPECT_TRUE(host.automation().empty()) << "the host hears no echo of its own value";
    EXPECT_FLOAT_EQ(p.parameter(0), 0.8f);
    EXPECT_EQ(p.parameter_display(0), "0.80");

    // The document took it for the current program only.
    p.set_program(1);
    EXPECT_FLOAT_EQ(p.parameter(0), 1.0f);
    p.set_program(0);
    EXPECT_FLOAT_EQ(p.parameter(0), 0.8f);
    EXPECT_NEAR(level_of(play(p, 0.3), 0.05, 0.2), 0.8, 1e-3);

    // Set on the UI thread: heard, and not echoed either.
    p.set_parameter(0, 0.5f);
    EXPECT_NEAR(level_of(play(p, 0.3), 0.05, 0.2), 0.5, 1e-3);
    EXPECT_TRUE(host.automation().empty());
}

TEST(CorvaluneLevels, BankChunkWithOwnValuesRestoresAnotherInstanceExactly) {
    host_context host;
    plugin_instance a(QV_CORVALUNE_LEVELS, host), b(QV_CORVALUNE_LEVELS, host);
    a.open();
    b.open();
    const float values[] = {0.125f, 0.75f, 0.375f};
    for (int i = 0; i < 3; ++i) {
        a.set_program(i);
        a.set_parameter(0, values[i]);
    }
    a.set_program_name("Mine");
    a.set_program(1);
    const std::vector<uint8_t> bank = a.get_chunk(false);
    ASSERT_FALSE(bank.empty());
    EXPECT_NE(b.get_chunk(false), bank);

    EXPECT_EQ(b.set_chunk(bank, false), 0);
    EXPECT_EQ(b.get_chunk(false), bank) << "the re-saved chunk is byte-identical";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.program_name(i), a.program_name(i));
        b.set_program(i);
        EXPECT_FLOAT_EQ(b.parameter(0), values[i]);
    }
    EXPECT_EQ(b.program_name(2), "Mine");
    b.set_program(1);
    EXPECT_NEAR(level_of(play(b, 0.3), 0.05, 0.2), 0.75, 1e-3);

    // The current program alone, into another program of the restored one
    // while it plays: heard at the next block.
    const std::vector<uint8_t> preset = a.get_chunk(true);
    b.set_program(2);
    b.set_sample_rate(44100);
    b.set_block_size(512);
    b.resume();
    EXPECT_NEAR(process_blocks(b, 4), 0.375, 2e-2);
    EXPECT_EQ(b.set_chunk(preset, true), 0);
    EXPECT_NEAR(process_blocks(b, 2), 0.75, 2e-2);
    EXPECT_FLOAT_EQ(b.parameter(0), 0.75f);
    EXPECT_EQ(b.program_name(2), "Full");
    EXPECT_EQ(b.get_chunk(true), preset);
    EXPECT_TRUE(host.automation().empty());
}
