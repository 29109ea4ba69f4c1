// The library's "Slider" as a knob in the editor, through the entry point
// (tests/plugins/corvalune/slider_editor_patch.json): the host, a MIDI
// controller and the user all move it and its face follows each, but the
// host hears only the user's turn as automation.
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qvhost;

namespace {

constexpr int width = 160, height = 120;
// The knob's centre in the host window: the module at (20, 16), the knob
// under its title, centred in its column.
constexpr int knob_x = 41, knob_y = 46;

} // namespace

TEST(EditorSlider, OnlyTheUsersTurnOfTheKnobIsHeardAsAutomation) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_SLIDER_EDITOR, host);
    p.open();
    ASSERT_EQ(p.dispatch(effCanBeAutomated, 0), 1);
    editor_display display(p);
    ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();
    const std::vector<uint32_t> at_five = display.picture();

    // The host on the UI thread: the face follows, nothing comes back.
    p.set_parameter(0, 0.0f);
    p.idle();
    const std::vector<uint32_t> at_zero = display.picture();
    EXPECT_NE(at_zero, at_five);
    p.set_parameter(0, 0.2f);
    p.idle();
    EXPECT_NE(display.picture(), at_zero);

    // The host from the audio thread, then controller 7 at 0, as the track
    // plays: the knob glides to 9 V and jumps back with the controller.
    render_options o;
    o.seconds = 0.2;
    o.changes = {{0.02, false, 0, 0.9f}};
    midi_sequence midi;
    midi.events = {{0.12, {0xB0, 7, 0}}};
    midi.end_seconds = 0.12;
    const audio_buffer a = render(p, midi, o);
    EXPECT_NEAR(a.channels[0][static_cast<size_t>(0.1 * o.sample_rate)], 0.9f, 1e-6f);
    EXPECT_NEAR(a.channels[0].back(), 0.0f, 1e-6f);
    p.idle();
    EXPECT_EQ(p.parameter(0), 0.0f);
    EXPECT_EQ(display.picture(), at_zero) << "the face shows the controller's value";
    EXPECT_TRUE(host.automation().empty()) << "the host heard its own values or the controller's";

    // The user: up 20 pixels, 10 of 100 positions, heard; the glide that
    // follows is not.
    qv::test_display::input_request drag;
    drag.kind = qv::test_display::input_request::drag;
    drag.x = drag.to_x = knob_x;
    drag.y = knob_y;
    drag.to_y = knob_y - 20;
    ASSERT_TRUE(display.input(drag));
    const auto heard = host.automation();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().index, 0);
    EXPECT_NEAR(heard.back().value, 0.1f, 1e-6f);
    o.changes.clear();
    o.seconds = 0.05;
    EXPECT_NEAR(render(p, midi_sequence(), o).channels[0].back(), 0.1f, 1e-6f);
    EXPECT_EQ(host.automation().size(), heard.size());
    p.dispatch(effEditClose);
}
