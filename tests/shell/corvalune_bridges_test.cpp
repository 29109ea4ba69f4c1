// The patch-memory bridges through the real document, engine and shell
// (tests/plugins/corvalune/bridge_patch.json): a per-program "Gain" (5, 10
// and 1 in its three programs) sets a 1 kHz tone's level through
// "PatchMemFloatIn", and a slider's volts come back, as a number, to the
// per-program "Meter" of a "PatchMemFloatOut", which the host reads; a
// "Patch Parameter - Level Out" shows the tone's peak to the host.
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvhost;

namespace {

constexpr double rate = 44100.0;
constexpr double tone_peak = 0.5;
// Host indices, sorted by name, the level out after the others.
constexpr int gain = 0, knob = 1, meter = 2, tone_level = 3;

double level_at(const audio_buffer& a, double from, double to) {
    return peak_level(channel_span(a, 0, from, to - from)) / tone_peak;
}

} // namespace

TEST(CorvaluneBridges, EachProgramsValueReachesTheWiredModuleAtOnce) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_BRIDGES, host);
    render_options o;
    o.seconds = 0.6;
    o.changes = {{0.2, true, 1, 0}, {0.4, true, 2, 0}};
    const audio_buffer a = render(p, sequence_from_notes({}), o);
    EXPECT_NEAR(level_at(a, 0.02, 0.19), 0.5, 1e-4) << "Half";
    EXPECT_NEAR(level_at(a, 0.22, 0.39), 1.0, 1e-4) << "Full";
    EXPECT_NEAR(level_at(a, 0.42, 0.59), 0.1, 1e-4) << "Tenth";
    EXPECT_EQ(p.parameter_display(gain), "1.00");
}

TEST(CorvaluneBridges, AValueArrivingAtTheOutBridgeReachesItsParameter) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_BRIDGES, host);
    render_options o;
    o.seconds = 0.2;
    render(p, sequence_from_notes({}), o);
    EXPECT_EQ(p.parameter_display(meter), "5.00") << "the knob's 5 V";
    o.changes = {{0.05, false, knob, 0.2f}};
    render(p, sequence_from_notes({}), o);
    EXPECT_EQ(p.parameter_display(meter), "2.00");
}

TEST(CorvaluneBridges, TheHostReadsTheTonesPeakFromTheLevelOutListedLastAndHearsItsChanges) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_BRIDGES, host);
    ASSERT_EQ(p.effect()->numParams, 4);
    EXPECT_EQ(p.parameter_name(tone_level), "Tone Level");
    EXPECT_EQ(p.dispatch(effCanBeAutomated, tone_level), 0);
    render_options o;
    o.seconds = 0.5;
    render(p, sequence_from_notes({}), o);
    const std::string shown = p.parameter_display(tone_level);
    EXPECT_NEAR(std::stod(shown), 5.0, 0.1) << shown << ": the tone's 5 V peak";
    EXPECT_NEAR(p.parameter(tone_level), 0.5f, 0.01f) << "between 0 and 10 V";
    int heard = 0;
    for (const host_context::automation_record& a : host.automation())
        if (a.index == tone_level) ++heard;
    EXPECT_GE(heard, 1) << "every change of an output is told";
}
