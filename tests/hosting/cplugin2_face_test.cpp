// An external module's face on the panel: shown once the library gave it a
// size, painted by the library into a buffer of the face's size that goes
// onto the panel through the clip, its mouse events and visual numbers in
// the face's own terms.
#include "tests/hosting/external_face_fixture.h"

#include "engine/helpers.h"
#include "engine/my_memory_stream.h"
#include "framework/gui/CDC.h"
#include "framework/gui/window_manager.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "tests/plugins/module_library/gain_module_face.h"

#include <gtest/gtest.h>

#include <cstring>

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

class CPlugin2Face : public face_rig {
protected:
    // The number the face's instance knows its widget by (opcode 8).
    static intptr_t widget_number(CPlugin2* m) {
        const qvm_probe_call* opened = last_call(*probe_of(*m), 8);
        return opened ? opened->face[2] : 0;
    }
    // The engine object's answer to the face's question: the gain.
    static void answer_gain(CPlugin2* m, float gain_value) {
        uint8_t bytes[12];
        const int32_t head[2] = {gain_face_answer, 4};
        std::memcpy(bytes, head, 8);
        std::memcpy(bytes + 8, &gain_value, 4);
        my_memory_input_stream in(bytes, sizeof bytes);
        m->on_message(fourcc("sdk"), in);
    }
};

constexpr uint32_t fill_colour = 0x00FF00FF, ground = 0x00406080;

} // namespace

TEST_F(CPlugin2Face, TheFaceShowsOnlyWithASizeTheInstanceGave) {
    gains.settings().no_size = 1;
    CPlugin2* bare = add_gain(4, 4);
    EXPECT_EQ(bare->GetSize(), CSize(0, 0));
    gains.settings().no_size = 0;
    CPlugin2* sized = add_gain(4, 60);
    open_panel();
    EXPECT_EQ(widget_of(bare), nullptr);
    ASSERT_NE(widget_of(sized), nullptr);
    EXPECT_EQ(sized->GetSize(), CSize(gain_face_width, gain_face_height));

    const struct {
        intptr_t width, height;
        CSize kept;
    } sizes[] = {
        {10, 20, {10, 20}},
        {0, 20, {0, 0}},
        {10, -1, {0, 0}},
        {5000, 9000, {4096, 4096}},
        {intptr_t(1) << 40, 5, {4096, 5}},
        {-(intptr_t(1) << 40), 5, {0, 0}},
    };
    for (const auto& s : sizes) {
        face_call(*bare, 3, s.width, s.height);
        EXPECT_EQ(bare->GetSize(), s.kept) << s.width << " x " << s.height;
    }
}

TEST_F(CPlugin2Face, ThePanelShowsWhatTheLibraryPaints) {
    CPlugin2* m = add_gain(8, 8);
    open_panel(80, 48);
    qv::gui::test::expect_golden(snapshot(), "external_module_face");
    answer_gain(m, 0.5f);
    qv::gui::test::expect_golden(snapshot(), "external_module_face_gain");
}

TEST_F(CPlugin2Face, MouseEventsArriveInFaceCoordinatesWithTheFacesNumber) {
    CPlugin2* m = add_gain(8, 8);
    open_panel();
    CVisualOb* w = widget_of(m);
    ASSERT_NE(w, nullptr);
    const intptr_t number = widget_number(m);
    EXPECT_EQ(number, m->VisualId(w));
    EXPECT_GT(number, 0);
    qvm_face_probe& probe = *probe_of(*m);

    hl->move_to(on_screen(w, CPoint(5, 7)));
    hl->press();
    hl->move_to(on_screen(w, CPoint(9, 11)));
    hl->release();
    qv::gui::pump();
    const struct {
        int32_t opcode;
        intptr_t x, y;
    } expected[] = {{3, 5, 7}, {5, 9, 11}, {4, 9, 11}};
    for (const auto& e : expected) {
        const qvm_probe_call* c = last_call(probe, e.opcode);
        ASSERT_NE(c, nullptr) << e.opcode;
        EXPECT_EQ(c->index, e.x) << e.opcode;
        EXPECT_EQ(c->value, e.y) << e.opcode;
        EXPECT_EQ(c->face[0], gain_face_width);
        EXPECT_EQ(c->face[1], gain_face_height);
        EXPECT_EQ(c->face[2], number);
    }
}

TEST_F(CPlugin2Face, CaptureAndPointsGoByTheNumbersHandedOut) {
    CPlugin2* m = add_gain(8, 8);
    open_panel();
    CVisualOb* w = widget_of(m);
    ASSERT_NE(w, nullptr);
    const int32_t number = static_cast<int32_t>(widget_number(m));
    int32_t record[3] = {0, 0, number};
    EXPECT_EQ(face_call(*m, 20, 0, 0, record), 0);
    face_call(*m, 18, 0, 0, record);
    EXPECT_EQ(w->GetCapture(), w);
    EXPECT_EQ(face_call(*m, 20, 0, 0, record), 1);
    face_call(*m, 19, 0, 0, record);
    EXPECT_EQ(face_call(*m, 20, 0, 0, record), 0);
    EXPECT_NE(w->GetCapture(), w);

    int32_t point[2] = {3, 4};
    face_call(*m, 29, number, 0, point);
    const CPoint screen = on_screen(w, CPoint(3, 4));
    EXPECT_EQ(CPoint(point[0], point[1]), screen);
    CPaintObject* visual = face_of(m);
    const int32_t visual_number = m->VisualId(visual);
    int32_t mapped[2] = {3, 4};
    face_call(*m, 28, number, visual_number, mapped);
    EXPECT_EQ(CPoint(mapped[0], mapped[1]), w->MapPointTo(visual, CPoint(3, 4)));

    // Numbers never handed out find nothing.
    for (intptr_t unknown : {intptr_t(0), intptr_t(-1), intptr_t(visual_number) + 1, intptr_t(1) << 40}) {
        int32_t r[3] = {0, 0, static_cast<int32_t>(unknown)};
        face_call(*m, 18, 0, 0, r);
        EXPECT_NE(w->GetCapture(), w) << unknown;
        EXPECT_EQ(face_call(*m, 20, 0, 0, r), 0) << unknown;
        int32_t p[2] = {3, 4};
        EXPECT_EQ(face_call(*m, 29, unknown, 0, p), 0);
        EXPECT_EQ(face_call(*m, 28, unknown, number, p), 0);
        EXPECT_EQ(face_call(*m, 28, number, unknown, p), 0);
        EXPECT_EQ(face_call(*m, 30, unknown, 0, p), 0);
        EXPECT_EQ(CPoint(p[0], p[1]), CPoint(3, 4)) << unknown;
        int32_t font[5] = {-7, -7, -7, -7, -7};
        EXPECT_EQ(face_call(*m, 10, unknown, reinterpret_cast<intptr_t>("control_label"), font), 0);
        EXPECT_EQ(font[0], -7);
    }
}

TEST_F(CPlugin2Face, FontsComeFromTheFacesSkinByLowerCasedCategory) {
    CPlugin2* m = add_gain(8, 8);
    open_panel();
    const intptr_t number = widget_number(m);
    char category[] = "Control_Label"; // the library's text: read, never written
    int32_t info[5] = {};
    const intptr_t handle = face_call(*m, 10, number, reinterpret_cast<intptr_t>(category), info);
    EXPECT_STREQ(category, "Control_Label");
    EXPECT_GT(handle, 0);
    const SkinFontInfo& f = widget_of(m)->GetSkin()->GetFontInfo("control_label");
    EXPECT_EQ(info[0], f.size);
    EXPECT_EQ(info[1], f.colour);
    EXPECT_EQ(info[4], f.GetCharSize().cy);
    // The same face and size: the same handle.
    EXPECT_EQ(face_call(*m, 10, number, reinterpret_cast<intptr_t>("control_label"), info), handle);
}

// Host calls 12 and 27 (window handles): the headless display has no
// windows of its own, so even the window the face is drawn in answers none
// (the X and Windows displays answer theirs: cplugin2_x11_test.cpp,
// tests/win32/win32_display_test.cpp).
TEST_F(CPlugin2Face, WindowHandlesAreNoneOnTheHeadlessDisplay) {
    CPlugin2* m = add_gain(8, 8);
    open_panel();
    CVisualOb* w = widget_of(m);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetOwnerWnd(), nullptr) << "the face is drawn in a window";
    for (int32_t opcode : {12, 27}) {
        EXPECT_EQ(face_call(*m, opcode, widget_number(m)), 0) << opcode;
        EXPECT_EQ(face_call(*m, opcode, m->VisualId(face_of(m))), 0) << opcode;
        EXPECT_EQ(face_call(*m, opcode, intptr_t(1) << 40), 0) << opcode;
    }
}

// The face fills its whole buffer; the tile around and under the clip's
// holes keeps its pixels.
TEST_F(CPlugin2Face, APaintNeverReachesPastTheClip) {
    CPlugin2* m = add_gain(8, 8);
    open_panel();
    CVisualOb* w = widget_of(m);
    ASSERT_NE(w, nullptr);
    probe_of(*m)->fill = fill_colour;
    const struct {
        const char* what;
        CPoint origin; // where the face's top-left lies on the tile
        CRect covered; // a part of the face another visual covers (tile coordinates)
    } cases[] = {
        {"whole", {10, 10}, {}},
        {"partly covered", {10, 10}, {30, 14, 50, 20}},
        {"half out to the left", {-32, 10}, {}},
        {"half out below, covered", {20, 48}, {20, 48, 30, 60}},
    };
    constexpr int tile_w = 100, tile_h = 60;
    for (const auto& c : cases) {
        CBitmap tile;
        ASSERT_TRUE(tile.CreateSection(tile_w, tile_h));
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&tile);
        dc.FillSolidRect(CRect(0, 0, tile_w, tile_h), RGB(0x40, 0x60, 0x80));
        dc.IntersectClipRect(CRect(0, 0, tile_w, tile_h));
        if (!c.covered.IsRectEmpty()) dc.ExcludeClipRect(c.covered);
        dc.SetViewportOrg(c.origin.x, c.origin.y);
        dc.IntersectClipRect(CRect(0, 0, gain_face_width, gain_face_height));
        m->Paint(w, &dc);
        dc.SelectObject(static_cast<CBitmap*>(nullptr));

        const CRect face(c.origin, CSize(gain_face_width, gain_face_height));
        int painted = 0, wrong = 0;
        CPoint first_wrong;
        for (int y = 0; y < tile_h; ++y)
            for (int x = 0; x < tile_w; ++x) {
                const bool inside = face.PtInRect(CPoint(x, y)) && !c.covered.PtInRect(CPoint(x, y));
                const uint32_t pixel = tile.GetBits()[y * tile_w + x] & 0xFFFFFF;
                if (pixel != (inside ? fill_colour : ground) && wrong++ == 0) first_wrong = CPoint(x, y);
                painted += inside;
            }
        EXPECT_EQ(wrong, 0) << c.what << ", first at " << first_wrong.x << "," << first_wrong.y;
        EXPECT_GT(painted, 0) << c.what;
    }
}

TEST_F(CPlugin2Face, ACoveredOrHalfHiddenFaceOnThePanel) {
    CPlugin2* under = add_gain(8, 8);
    add_gain(40, 20);                   // partly over the first
    CPlugin2* edge = add_gain(100, 50); // half past the window's right edge
    open_panel(130, 80);
    probe_of(*under)->fill = fill_colour;
    probe_of(*edge)->fill = fill_colour;
    for (CPlugin2* m : {under, edge}) face_call(*m, 0);
    qv::gui::test::expect_golden(snapshot(), "external_module_face_clipped");
}

} // namespace external_face_test
