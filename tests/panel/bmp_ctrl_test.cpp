// The first-generation bitmap widget: frames by position and image type,
// and a parameter's changes reaching every widget bound to it.
#include "panel/CMyBmpCtrl.h"
#include "panel/control_mapper_bmc_param.h"
#include "tests/panel/widget_fixture.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace {

// The pixel content plays no part in these tests, so every pixel gets one colour and only the
// strip's geometry matters.
uint32_t flat(int, int, int) { return 0x00404040; }

// The members are built in this order because the root takes the skin from the folder held by
// skins.
struct BmpCtrl : ::testing::Test {
    test_skin skins;
    skin_root root{skins.skin.get()};
    // Hosts a widget in the root and hands it back for the test to work on. Without a mapper the
    // widget has no parameter behind it, so only the test moves it.
    CMyBmpCtrl* add(const char* image, control_mapper_bmc* mapper = nullptr, CRect r = CRect(0, 0, 40, 40)) {
        return root.host(new CMyBmpCtrl(image, mapper), r);
    }
};

} // namespace

// The knob has 61 frames 2 pixels high, so position 25 gives frame 0.25 * 60 = 15 and offset 30. A
// slider's offset runs along the handle range, upside down when vertical: 0 gives 50. The bar
// gives its last lit row: 50 lights 30 of 60 rows, hence 29, and 0 lights none, hence -1.
TEST_F(BmpCtrl, FramesFollowThePositionByImageType) {
    skins.strip("knob61", 4, 2, 61, "type knob\n", flat);
    skins.image("hslider", 60, 10, std::vector<uint32_t>(600, 0), "type slider\norientation horizontal\nhandle_range 0 50\n");
    skins.image("vslider", 10, 60, std::vector<uint32_t>(600, 0), "type slider\norientation vertical\nhandle_range 0 50\n");
    skins.strip("bar", 4, 60, 2, "type bargraph\nsegment_count 5\nsegment 0 10\n", flat);
    skins.strip("button", 4, 4, 2, "type button\nmouse_response click\n", flat);
    struct kase {
        const char* image;
        float position;
        // The angle is offset + position * sweep. In the last knob case 0.25 - 0.5 = -0.25 turns
        // wraps to 0.75, which is 45.75 of 61 frames and so frame 46.
        float sweep, offset; // turns
        int expected;
    } cases[] = {
        {"knob61", 50, 0, 0, 30 * 2},
        {"knob61", 0, 0, 0, 0},
        {"knob61", 100, 0, 0, 60 * 2},
        {"knob61", 250, 0, 0, 60 * 2},
        {"knob61", -7, 0, 0, 0},
        {"knob61", 25, 1, 0, 15 * 2},
        {"knob61", 100, 1, 0, 0},            // a full turn wraps to the first frame
        {"knob61", 50, 0.5f, 0.75f, 0},      // one turn past the start
        {"knob61", 100, -0.5f, 0.25f, 46 * 2}, // below 0 wraps forward
        {"hslider", 50, 0, 0, 25},
        {"hslider", 100, 0, 0, 50},
        {"vslider", 50, 0, 0, 25},
        {"vslider", 0, 0, 0, 50},
        {"vslider", 100, 0, 0, 0},
        {"bar", 100, 0, 0, 59},
        {"bar", 50, 0, 0, 29},
        {"bar", 0, 0, 0, -1},
        {"button", 100, 0, 0, 0},
    };
    // Each case gets its own widget, so a sweep set for one never carries into the next.
    for (const kase& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " at " + std::to_string(c.position));
        CMyBmpCtrl* w = add(c.image);
        ASSERT_NE(w->GetImage(), nullptr);
        w->rotation_sweep = c.sweep;
        w->rotation_offset = c.offset;
        // The table holds percent while ShowPosition takes 0 to 1; 250 and -7 therefore arrive out
        // of range and must be held to the end frames.
        w->ShowPosition(c.position * 0.01f);
        EXPECT_EQ(w->ComputeFrameOffset(), c.expected);
        EXPECT_EQ(w->GetFrameOffset(), c.expected) << "what the paint uses";
        root.DeleteChild(w);
    }
}

TEST_F(BmpCtrl, WithoutAnImageItStaysClosedAndAsksFor20By20) {
    CMyBmpCtrl* w = add("nothing_here");
    EXPECT_EQ(w->GetImage(), nullptr);
    EXPECT_FALSE(w->IsOpen());
    EXPECT_EQ(w->GetPreferredSize(), CSize(20, 20));
    EXPECT_TRUE(w->AcceptsMouse());
    // With no frames to choose from, a position must leave the offset at 0.
    w->SetPosition(40);
    EXPECT_EQ(w->GetFrameOffset(), 0);

    // The frame is 10 by 4; the preferred size adds 3 + 4 across and 1 + 2 down, giving 17 by 7.
    skins.image("padded", 10, 8, std::vector<uint32_t>(80, 0), "frame_size 10 4\npadding 1 2 3 4\ntype bargraph\n");
    CMyBmpCtrl* bar = add("padded");
    EXPECT_EQ(bar->GetPreferredSize(), CSize(17, 7));
    EXPECT_FALSE(bar->AcceptsMouse()) << "a bar graph only shows";
}

// The parameter's value 2 shows as position 20, which is frame 2 of 0 to 10.
TEST_F(BmpCtrl, AProgramChangeMovesEveryBoundWidgetAndNoneWritesBack) {
    skins.strip("knob", 4, 2, 11, "type knob\n", flat);
    counting_parameter p(DT_DOUBLE, "2");
    p.hint = "Level";
    CMyBmpCtrl* a = add("knob", new control_mapper_bmc_param(&p));
    CMyBmpCtrl* b = add("knob", new control_mapper_bmc_param(&p), CRect(50, 0, 90, 40));
    EXPECT_FLOAT_EQ(a->GetPosition(), 20.0f) << "opening reads the parameter";
    EXPECT_EQ(a->GetFrameOffset(), 2 * 2);
    EXPECT_EQ(a->GetToolTipText(), "Level");

    // Drops the repaints from opening, so that the list below holds just those caused by the
    // change.
    root.repainted.clear();
    p.SetValueText("7"); // a program change
    EXPECT_EQ(p.writes, 1) << "only the change itself";
    for (CMyBmpCtrl* w : {a, b}) {
        EXPECT_FLOAT_EQ(w->GetPosition(), 70.0f);
        EXPECT_EQ(w->GetFrameOffset(), 7 * 2);
    }
    // One repaint per widget, covering its whole rectangle, in the order the widgets were added.
    EXPECT_EQ(root.repainted, (std::vector<CRect>{CRect(0, 0, 40, 40), CRect(50, 0, 90, 40)}));

    // A gesture goes through the parameter and comes back to both.
    a->SetPosition(30);
    // Position 30 is written back as the value 3, one write on top of the earlier change; the
    // second widget follows through the parameter's notice, not through the first widget.
    EXPECT_EQ(p.value, "3");
    EXPECT_EQ(p.writes, 2);
    EXPECT_FLOAT_EQ(b->GetPosition(), 30.0f);
    EXPECT_EQ(b->GetFrameOffset(), 3 * 2);
    a->SetPosition(a->GetPosition());
    EXPECT_EQ(p.writes, 2) << "the same position asks nothing";
}

// There are no expectations in the loop: the test passes when every paint returns without reading
// or writing outside the bitmaps.
TEST_F(BmpCtrl, GeometryBeyondThePixelsDrawsLess) {
    skins.strip("knob", 4, 2, 3, "type knob\n", flat);
    CMyBmpCtrl* w = add("knob");
    CAnimBitmap* b = w->GetImage();
    CBitmap target;
    ASSERT_TRUE(target.CreateSection(64, 64));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&target);
    // A stored image whose geometry claims more than it has.
    for (int type : {0, 1, 3}) {
        b->type = type;
        // The real frames are 4 by 2 and there are three of them, so both the frame size and the
        // last frame point past the pixels.
        b->frame_width = 50, b->frame_height = 40, b->last_frame = 9;
        b->handle_rect = CRect(-5, -5, 70, 70);
        b->range_start = -30, b->range_end = 90;
        // The two ends and the middle move the source rectangle and the handle through their
        // extremes, including a range that starts below 0.
        for (float p : {0.0f, 50.0f, 100.0f}) {
            w->ShowPosition(p * 0.01f);
            w->Paint(&dc);
        }
    }
    // The bitmap leaves the context before either object is destroyed.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
}
