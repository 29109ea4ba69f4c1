// The drawn editors in the editor, through the entry point
// (tests/plugins/corvalune/drawn_editors_patch.json): a held note through
// "Multistage Env" and a steady 2 V through "WaveShaper" play what the
// faces show, drags on the faces change what plays, and a breakpoint's
// menu, with the panel's own item after the envelope's, deletes it.
#include "tests/framework/gui/gui_fixture.h"
#include "framework/gui/window_constants.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace qvhost;

namespace {

constexpr int width = 300, height = 160;

// A graph's black face as the user sees it, found between two columns of
// the picture: the faces take the width of their column, not only their
// own, so only the picture tells where a point is.
struct face_rect {
    int left = 0, top = 0, w = 0, h = 0;
};

face_rect find_face(const std::vector<uint32_t>& picture, int from_x, int to_x) {
    auto black = [&](int x, int y) { return (picture[size_t(y) * width + x] & 0xFFFFFF) == 0; };
    // Rows (columns) mostly black, across the face's axis lines: runs
    // with gaps of at most two.
    auto span = [](int n, int least, const std::function<int(int)>& count) {
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i) {
            if (count(i) < least) continue;
            if (first < 0 || i - last > 3) first = i;
            last = i;
            if (i + 3 < n && count(i + 1) < least && count(i + 2) < least && count(i + 3) < least) break;
        }
        return std::pair<int, int>(first, last);
    };
    const int region = to_x - from_x;
    const auto rows = span(height, region * 2 / 5, [&](int y) {
        int n = 0;
        for (int x = from_x; x < to_x; ++x) n += black(x, y);
        return n;
    });
    const auto columns = span(region, 20, [&](int i) {
        int n = 0;
        for (int y = std::max(rows.first, 0); y <= rows.second; ++y) n += black(from_x + i, y);
        return n;
    });
    return {from_x + columns.first, rows.first, columns.second - columns.first + 1, rows.second - rows.first + 1};
}

// Both outputs at the end of a held note's first 0.7 s.
std::pair<float, float> held_levels(plugin_instance& p) {
    render_options o;
    o.seconds = 0.7;
    midi_sequence midi;
    midi.events = {{0.0, {0x90, 60, 100}}};
    const audio_buffer a = render(p, midi, o);
    return {a.channels[0].back(), a.channels[1].back()};
}

bool press_key(editor_display& display, uint32_t vk) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::key_press;
    r.key = vk;
    return display.input(r);
}

bool drag(editor_display& display, int x, int y, int to_x, int to_y) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::drag;
    r.x = x, r.y = y, r.to_x = to_x, r.to_y = to_y;
    return display.input(r);
}

} // namespace

TEST(EditorDrawn, DragsOnTheEnvelopeAndTheShaperChangeWhatPlays) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_DRAWN_EDITORS, host);
    p.open();
    editor_display display(p);
    ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();
    const std::vector<uint32_t> before = display.picture();
    const face_rect env = find_face(before, 0, 170), shaper = find_face(before, 170, width);
    ASSERT_EQ(env.h, 50);
    ASSERT_GE(env.w, 100);
    ASSERT_EQ(shaper.w, 100);
    ASSERT_EQ(shaper.h, 100);

    auto [sustain, shaped] = held_levels(p);
    EXPECT_NEAR(sustain, 0.8f, 1e-4f);
    EXPECT_NEAR(shaped, 0.2f, 1e-4f);

    // The sustain breakpoint (0.4 s, 8 V of a 3 s span) down a tenth of
    // the graph's height: 2 V lower.
    const int sx = env.left + static_cast<int>(std::lround(0.4 * env.w / 3.0));
    const int sy = env.top + env.h / 2 - static_cast<int>(std::lround(0.8 * env.h / 2));
    ASSERT_TRUE(drag(display, sx, sy, sx, sy + env.h / 10));
    p.idle();
    // Point 7 (2 V to 2 V) up a fifth of the shaper's height: 1 V higher.
    const int px = shaper.left + 70 * shaper.w / 100, py = shaper.top + 30 * shaper.h / 100;
    ASSERT_TRUE(drag(display, px, py, px, py - shaper.h / 5));
    p.idle();
    EXPECT_NE(display.picture(), before);

    std::tie(sustain, shaped) = held_levels(p);
    EXPECT_NEAR(sustain, 0.6f, 1e-4f);
    EXPECT_NEAR(shaped, 0.3f, 1e-4f);
    p.dispatch(effEditClose);
}

TEST(EditorDrawn, ABreakpointsMenuOffersTheEnvelopesItemsThenThePanelsAndDeletingTheSustainEndsTheHold) {
    host_context host;
    plugin_instance p(QV_CORVALUNE_DRAWN_EDITORS, host);
    p.open();
    editor_display display(p);
    ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();
    const face_rect env = find_face(display.picture(), 0, 170);
    ASSERT_EQ(env.h, 50);

    // The sustain breakpoint (0.4 s, 8 V), right-clicked.
    qv::test_display::input_request right;
    right.kind = qv::test_display::input_request::click;
    right.button = 2;
    right.x = env.left + static_cast<int>(std::lround(0.4 * env.w / 3.0));
    right.y = env.top + env.h / 2 - static_cast<int>(std::lround(0.8 * env.h / 2));
    ASSERT_TRUE(display.input(right));
    p.idle();
    const std::string png = ::testing::TempDir() + "env_menu.png";
    ASSERT_TRUE(display.write_png(png));
    qv::gui::test::expect_golden(qv::gui::test::read_picture(png), "env_edit_menu_plugin");

    // The first item, "Del Segment": the envelope falls from 10 V at
    // 0.1 s to 0 at 1 s with no hold, a third of the way down at 0.7 s.
    ASSERT_TRUE(press_key(display, VK_DOWN));
    ASSERT_TRUE(press_key(display, VK_RETURN));
    p.idle();
    EXPECT_NEAR(held_levels(p).first, 1.0f / 3.0f, 1e-3f);
    p.dispatch(effEditClose);
}
