// The shipped examples' editors as a host opens them: each opens without a
// message and its skinned panel matches its golden picture; a drag on the
// default instrument's "Resonance" knob moves the host parameter and is
// heard in the next render, and the filter effect's two knobs move its two
// host parameters.
#include "tests/framework/gui/gui_fixture.h"

#include "framework/gui/CBitmap.h"
#include "framework/gui/png_codec.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qvhost;
using qv::gui::test::read_picture;

namespace {

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_examples_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// The host tool in a process of its own, so that the plug-in's own message
// lines (its sink writes to the standard error) are seen too.
struct tool_run {
    int code = -1;
    std::string output; // standard output and error
};

tool_run run_qvhost_program(const std::string& args) {
    tool_run r;
    if (std::FILE* p = popen((std::string(QV_QVHOST) + " " + args + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

VstInt32 parameter_named(const plugin_instance& plugin, const std::string& name) {
    for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i)
        if (plugin.parameter_name(i) == name) return i;
    return -1;
}

struct levels {
    double peak, rms;
};

levels levels_of(const audio_buffer& a) {
    return a.channels.empty() ? levels{0, 0} : levels{peak_level(a.channels[0]), rms_level(a.channels[0])};
}

// One low note, held half a second: the filter's envelope sweeps its
// cutoff through the saw's partials, where the resonance shows.
render_options note_render() {
    render_options ro;
    ro.seconds = 0.6;
    return ro;
}
const midi_sequence one_note = sequence_from_notes({{45, 0.0, 0.5, 100}});

levels render_with_resonance(float normalised) {
    host_context host;
    plugin_instance plugin(QV_CORVALUNE_PLUGIN, host);
    plugin.open();
    if (normalised >= 0) plugin.set_parameter(parameter_named(plugin, "Resonance"), normalised);
    return levels_of(render(plugin, one_note, note_render()));
}

} // namespace

struct example_editor {
    const char* library;
    const char* size;
    const char* golden;
};

class ExampleEditor : public ::testing::TestWithParam<example_editor> {};

TEST_P(ExampleEditor, OpensWithoutAMessageAndShowsItsPanel) {
    const example_editor& e = GetParam();
    const std::string png = temp_path("panel.png");
    const tool_run r = run_qvhost_program(std::string("editor '") + e.library + "' --png '" + png + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, std::string("editor ") + e.size + " in a window of " + e.size + "\npicture " + png + "\n")
        << "nothing but the tool's own lines";
    qv::gui::test::expect_golden(read_picture(png), e.golden);
    std::filesystem::remove(png);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleEditor,
                         ::testing::Values(example_editor{QV_CORVALUNE_PLUGIN, "360 x 150", "default_instrument_panel"},
                                           example_editor{QV_CORVALUNE_64, "360 x 150", "default_instrument_64_panel"},
                                           example_editor{QV_CORVALUNE_EFFECT, "240 x 150", "filter_effect_panel"}),
                         [](const ::testing::TestParamInfo<example_editor>& info) {
                             return std::string(info.param.golden);
                         });

TEST(ExampleEditors, DraggingTheResonanceKnobUpMovesItsHostParameterAndTheFilterRingsMore) {
    host_context host;
    plugin_instance plugin(QV_CORVALUNE_PLUGIN, host);
    plugin.open();
    const VstInt32 resonance = parameter_named(plugin, "Resonance");
    ASSERT_GE(resonance, 0);
    EXPECT_FLOAT_EQ(plugin.parameter(resonance), 0.2f) << "the shipped value, 2 of 0..10";

    editor_display display(plugin);
    ASSERT_TRUE(display.start(360, 150, pinned_fonts_file()));
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    plugin.idle();
    // From the knob's centre 100 pixels up: half the knob's travel.
    qv::test_display::input_request drag;
    drag.kind = qv::test_display::input_request::drag;
    drag.x = drag.to_x = 60;
    drag.y = 90;
    drag.to_y = -10;
    drag.steps = 8;
    ASSERT_TRUE(display.input(drag));
    plugin.idle();

    EXPECT_NEAR(plugin.parameter(resonance), 0.7f, 1e-6);
    EXPECT_EQ(plugin.parameter_display(resonance), "7.000");
    // The host hears the drag as the knob's parameter, ending at its new place.
    const std::vector<host_context::automation_record> heard = host.automation();
    ASSERT_FALSE(heard.empty());
    for (const host_context::automation_record& a : heard) EXPECT_EQ(a.index, resonance);
    EXPECT_NEAR(heard.back().value, 0.7f, 1e-6);
    const levels dragged = levels_of(render(plugin, one_note, note_render()));
    plugin.dispatch(effEditClose);
    display.stop();

    // The knob's sound is that of the host parameter at the same place, and
    // clearly not the shipped one: the resonant peak stands out.
    const levels by_host = render_with_resonance(0.7f), shipped = render_with_resonance(-1);
    EXPECT_NEAR(dragged.peak, by_host.peak, 1e-4 * by_host.peak);
    EXPECT_NEAR(dragged.rms, by_host.rms, 1e-4 * by_host.rms);
    EXPECT_GT(dragged.peak, shipped.peak * 1.4) << "at least 3 dB more at the peak";
}

TEST(ExampleEditors, TheFilterEffectsKnobsMoveItsPitchAndResonanceAndTheHostHearsEach) {
    host_context host;
    plugin_instance plugin(QV_CORVALUNE_EFFECT, host);
    plugin.open();
    ASSERT_EQ(plugin.effect()->numParams, 2);
    const VstInt32 pitch = parameter_named(plugin, "Pitch"), resonance = parameter_named(plugin, "Resonance");
    ASSERT_GE(pitch, 0);
    ASSERT_GE(resonance, 0);
    EXPECT_FLOAT_EQ(plugin.parameter(pitch), 0.6f) << "the shipped value, 6 of 0..10";
    EXPECT_FLOAT_EQ(plugin.parameter(resonance), 0.3f);

    editor_display display(plugin);
    ASSERT_TRUE(display.start(240, 150, pinned_fonts_file()));
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    plugin.idle();
    // Each knob's centre, 60 pixels down (Pitch) and up (Resonance): 0.3
    // of its travel either way.
    struct turn {
        VstInt32 index;
        int x, dy;
        float value;
        const char* shown;
    } turns[] = {{pitch, 60, 60, 0.3f, "3.000"}, {resonance, 181, -60, 0.6f, "6.000"}};
    for (const turn& t : turns) {
        SCOPED_TRACE(plugin.parameter_name(t.index));
        const size_t heard_before = host.automation().size();
        qv::test_display::input_request drag;
        drag.kind = qv::test_display::input_request::drag;
        drag.x = drag.to_x = t.x;
        drag.y = 90;
        drag.to_y = 90 + t.dy;
        drag.steps = 6;
        ASSERT_TRUE(display.input(drag));
        plugin.idle();
        EXPECT_NEAR(plugin.parameter(t.index), t.value, 1e-6);
        EXPECT_EQ(plugin.parameter_display(t.index), t.shown);
        const std::vector<host_context::automation_record> heard = host.automation();
        ASSERT_GT(heard.size(), heard_before);
        for (size_t i = heard_before; i < heard.size(); ++i) EXPECT_EQ(heard[i].index, t.index);
        EXPECT_NEAR(heard.back().value, t.value, 1e-6);
    }
    plugin.dispatch(effEditClose);
}
