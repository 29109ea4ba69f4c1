// The first-generation bitmap widget in a window of the headless display:
// drags, rotary turns, buttons, frame steps, keys and menu buttons.
#include "panel/CMyBmpCtrl.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/control_mapper_bmc_param.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/widget_fixture.h"

#include "framework/gui/CMenu.h"
#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace widget_test;

namespace {

// A different grey for each frame, from 0x101010 for frame 0 to 0xB0B0B0 for frame 10. The top
// byte stays 0, so the whole image takes clicks.
uint32_t shade(int frame, int, int) { return 0x00101010u * uint32_t(frame + 1); }

class BmpCtrlGestures : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        w.skin = skins.skin.get();
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 500, 500), WS_POPUP | WS_VISIBLE));
        w.Open();
        // Gives the window itself the keyboard. The cast selects CWnd's own SetFocus rather than
        // one the window class may declare for its widgets.
        static_cast<CWnd&>(w).SetFocus();
        skins.strip("vknob", 4, 2, 11, "type knob\nmouse_response vertical\n", shade);
        skins.strip("rknob", 4, 2, 11, "type knob\nmouse_response rotary\n", shade);
        skins.strip("button", 4, 2, 2, "type button\nmouse_response click\n", shade);
        skins.strip("step4", 4, 2, 4, "type knob\nmouse_response step\n", shade);
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // The widget's own point on the screen (it sits at 100, 300 in the window).
    static CPoint at(int x, int y) { return {200 + x, 400 + y}; }
    // Placed low in the 400-pixel window to leave room for a drag of 200 pixels upwards: at(20,
    // -180) is still at row 120 of the window. Downward drags end below the window and rely on the
    // mouse capture.
    CMyBmpCtrl* add(const char* image, control_mapper_bmc* mapper = nullptr) {
        return w.host(new CMyBmpCtrl(image, mapper), CRect(100, 300, 140, 340));
    }
    void click(CPoint p) {
        hl->advance(1000); // never a double click
        hl->click(p);
    }
    test_skin skins;
    skin_window w;
};

} // namespace

TEST_F(BmpCtrlGestures, DraggingUp200PixelsGoesFrom0To100And1000WithCtrl) {
    counting_parameter p(DT_DOUBLE, "0");
    CMyBmpCtrl* knob = add("vknob", new control_mapper_bmc_param(&p));
    // 200 pixels at 0.5 each cover the whole range of 0 to 100. The parameter runs from 0 to 10,
    // so it receives a tenth of the position, and 11 frames put the last one at row 20.
    hl->drag(at(20, 20), at(20, -180), 8);
    EXPECT_NEAR(knob->GetPosition(), 100.0f, 1e-3);
    EXPECT_EQ(p.value, "10");
    EXPECT_EQ(knob->GetFrameOffset(), 10 * 2);
    hl->drag(at(20, 20), at(20, 220), 8);
    EXPECT_NEAR(knob->GetPosition(), 0.0f, 1e-3) << "and back down";

    // With Ctrl a pixel is worth 0.1, so one drag gives 20 and the four in the loop bring it to
    // 100, 1000 pixels in all.
    hl->key_down(VK_CONTROL);
    hl->advance(1000);
    hl->drag(at(20, 20), at(20, -180), 8);
    EXPECT_NEAR(knob->GetPosition(), 20.0f, 1e-3);
    for (int i = 0; i < 4; ++i) {
        // Without the pause, presses at the same point could be taken for a double click.
        hl->advance(1000);
        hl->drag(at(20, 20), at(20, -180), 8);
    }
    hl->key_up(VK_CONTROL);
    EXPECT_NEAR(knob->GetPosition(), 100.0f, 1e-3);

    // A read-only widget only shows.
    knob->SetFlags(VF_READ_ONLY, true);
    hl->advance(1000);
    hl->drag(at(20, 20), at(20, 120), 8);
    EXPECT_NEAR(knob->GetPosition(), 100.0f, 1e-3);
}

TEST_F(BmpCtrlGestures, CirclingTheRimTurnsARotaryKnobAndTheCentreColumnDragsIt) {
    CMyBmpCtrl* knob = add("rknob");
    knob->SetPosition(50);
    // A point 18 pixels from the widget's centre at 20, 20. Screen y grows downwards, so rising
    // degrees run clockwise. Rounding to whole pixels makes the steps uneven, which is why the
    // loop asks for no fall rather than for exact values.
    auto rim = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return at(20 + int(std::lround(18 * std::cos(a))), 20 + int(std::lround(18 * std::sin(a))));
    };
    hl->move_to(rim(0));
    hl->press();
    float last = knob->GetPosition();
    for (int d = 10; d <= 180; d += 10) {
        hl->move_to(rim(d));
        EXPECT_GE(knob->GetPosition(), last) << "clockwise turns up, at " << d;
        last = knob->GetPosition();
    }
    hl->release();
    // Half a turn from 50 is checked between loose bounds, and the upper one shows that the knob
    // has not run into its end stop.
    EXPECT_GT(last, 75.0f);
    EXPECT_LT(last, 100.0f);

    // Straight up the centre column, a pixel at a time: a vertical drag.
    knob->SetPosition(10);
    hl->advance(1000);
    hl->move_to(at(20, 30));
    hl->press();
    // From 30 to 10 is 20 pixels, adding 20 to the starting 10: one unit a pixel, with x kept on
    // the centre column throughout.
    for (int y = 29; y >= 10; --y) hl->move_to(at(20, y));
    hl->release();
    EXPECT_NEAR(knob->GetPosition(), 30.0f, 1e-3);
}

TEST_F(BmpCtrlGestures, ARotaryKnobOfNoSizeDragsVertically) {
    CMyBmpCtrl* knob = w.host(new CMyBmpCtrl("rknob", nullptr), CRect(10, 10, 10, 10));
    knob->SetPosition(50);
    // The handlers are called directly because a widget of no size has no pixel for the mouse to
    // hit.
    knob->OnPaintLButtonDown(0, 0, 0);
    knob->OnPaintMouseMove(0, 0, -5);
    knob->OnPaintLButtonUp(0, 0, -5);
    // One unit a pixel, the same rate as the drag in the centre column.
    EXPECT_FLOAT_EQ(knob->GetPosition(), 55.0f);
}

TEST_F(BmpCtrlGestures, AMomentaryButtonSpringsBackAndALatchingOneToggles) {
    counting_parameter p(DT_BOOL, "0");
    CMyBmpCtrl* b = add("button", new control_mapper_bmc_param(&p));
    hl->move_to(at(5, 5));
    hl->press();
    EXPECT_EQ(b->GetPosition(), 100.0f);
    EXPECT_EQ(p.value, "1");
    EXPECT_EQ(b->GetFrameOffset(), 0) << "a button draws no frame";
    hl->release();
    EXPECT_EQ(b->GetPosition(), 0.0f);
    EXPECT_EQ(p.value, "0");

    // When latching, a release leaves the value alone, so it takes a second click to bring it back
    // to 0.
    b->latching = true;
    click(at(5, 5));
    EXPECT_EQ(p.value, "1");
    click(at(5, 5));
    EXPECT_EQ(p.value, "0");

    // Space presses as the mouse does.
    b->latching = false;
    // Keys go to the widget with the focus, so this must come before the key events.
    b->SetFocus();
    hl->key_down(VK_SPACE);
    EXPECT_EQ(p.value, "1");
    hl->key_up(VK_SPACE);
    EXPECT_EQ(p.value, "0");
}

TEST_F(BmpCtrlGestures, AStepImageAdvancesAFramePerClickAndWraps) {
    counting_parameter p(DT_DOUBLE, "0");
    CMyBmpCtrl* s = add("step4", new control_mapper_bmc_param(&p));
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        click(at(5, 5));
        frames.push_back(s->GetFrameOffset() / 2);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));
    // The widgets added below take the same rectangle, so this one has to go first.
    w.DeleteChild(s);

    // A parameter that refuses every value: one pass, then the click ends,
    // showing the parameter's value still.
    for (const char* from : {"0", "3.7"}) {
        SCOPED_TRACE(from);
        // Declared before the widget and outliving it, since the mapper keeps a pointer to the
        // parameter.
        counting_parameter stuck(DT_DOUBLE, from);
        CMyBmpCtrl* t = add("step4", new control_mapper_bmc_param(&stuck));
        // Turned on after the widget is open, so that the refusals belong to the click alone.
        stuck.refuse = true;
        const int frame = t->GetFrameOffset();
        click(at(5, 5));
        // One write for each of the four frames, then the search gives up. Without that limit a
        // parameter that never changes would keep the click going for ever.
        EXPECT_EQ(stuck.writes, 4);
        EXPECT_EQ(t->GetFrameOffset(), frame);
        // The position is ten times the parameter, so 3.7 shows as 37 and is not rounded to a
        // frame.
        EXPECT_NEAR(t->GetPosition(), std::atof(from) * 10, 1e-3);
        w.DeleteChild(t);
    }
}

TEST_F(BmpCtrlGestures, KeysMoveByOneStep) {
    CMyBmpCtrl* knob = add("vknob");
    knob->SetPosition(50);
    knob->SetFocus();
    struct {
        // Up and right add 1, down and left take 1 away, and a letter changes nothing, so the
        // sequence ends where it began.
        UINT key;
        float expected;
    } keys[] = {{VK_UP, 51}, {VK_RIGHT, 52}, {VK_DOWN, 51}, {VK_LEFT, 50}, {'A', 50}};
    for (auto& k : keys) {
        hl->key_press(k.key);
        EXPECT_EQ(knob->GetPosition(), k.expected) << k.key;
    }
    knob->SetPosition(100);
    hl->key_press(VK_UP);
    EXPECT_EQ(knob->GetPosition(), 100.0f) << "kept to 0..100";

    CMyBmpCtrl* stepper = add("step4");
    stepper->SetFocus();
    hl->key_press(VK_UP);
    EXPECT_EQ(stepper->GetPosition(), 0.0f) << "a step image ignores arrows";
}

TEST_F(BmpCtrlGestures, MenuButtonsOpenTheProgramListAndTheFileMenu) {
    counting_parameter program(DT_ENUM, "0", "Init,Bass,Lead");
    program.name = "Program";
    module_double module;
    module.parameters = {&program};
    CMyBmpCtrl* drop = add("button", new control_mapper_bmc_menu(control_mapper_bmc_menu::program_list, &module, 0, nullptr));
    click(at(5, 5));
    CRect item;
    // Commands for the list count up from 34927 in the order of the names, so + 2 is the third
    // entry, "Lead".
    ASSERT_TRUE(qv::gui::open_menu_item_rect(34927 + 2, item)) << "the list opens on release";
    // The list must not open above the widget's top edge, give or take a pixel for the border.
    EXPECT_GE(item.top, at(0, 0).y - 1);
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34927 + 2));
    EXPECT_EQ(module.commands, (std::vector<int>{34929}));
    EXPECT_EQ(module.sources, (std::vector<CVisualOb*>{drop}));

    // The "FILE" menu of a text button: its items in order, its command to
    // the owner.
    visual_test::event_log log;
    visual_test::dummy* owner = w.add("owner", CRect(10, 10, 60, 30), &log);
    // Driven by hand, with no widget: 1.0 stands for the press and 0.0 for the release that opens
    // the menu.
    control_mapper_bmc_menu file(control_mapper_bmc_menu::file_menu, &module, 0, nullptr);
    file.SetOwnerVisual(owner);
    file.OnPositionChanged(1.0f);
    EXPECT_FALSE(qv::gui::open_menu_item_rect(34909, item)) << "a press opens nothing";
    file.OnPositionChanged(0.0f);
    int last_top = -1;
    for (int id = 34909; id <= 34912; ++id) {
        ASSERT_TRUE(qv::gui::open_menu_item_rect(id, item)) << id;
        // Each item must lie below the one before, which proves the order on screen and not just
        // that the ids exist.
        EXPECT_GT(item.top, last_top);
        last_top = item.top;
    }
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34911));
    ASSERT_EQ(log.size(), 1u);
    // A search limited to position 0 asks whether the entry begins with this text, leaving the
    // rest of it open.
    EXPECT_EQ(log[0].rfind("owner command 34911", 0), 0u) << log[0];
    // Removed while log, which it writes to, still exists.
    w.DeleteChild(owner);
}
