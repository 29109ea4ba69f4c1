// The image widgets of panel-object modules: features bound to variables,
// frames by position, per-pixel hits, the joystick's moving image and the
// tinted grey image.
#include "panel/CMyBmpCtrl2.h"
#include "panel/CMyBmpCtrlTinted.h"
#include "panel/MyBmpCtrl_Joystick.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/widget_fixture.h"

#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace {

// The same grey for each pixel of each frame, with a zero top byte, which makes it visible and
// able to take clicks.
uint32_t flat(int, int, int) { return 0x00404040; }

// The variables a module binds an image widget's features to.
struct bound {
    variable<float, MetaData_float> position;
    variable<CString, MetaData_filename> filename;
    // Starts at -1 so that a count of 0, reported for a missing image, can be told from no report
    // at all.
    variable<int, MetaData_none> frames{-1};
    variable<bool, MetaData_none> down;
    // Called before the widget is hosted, so that opening it finds the name and position already
    // there. Frame Count is looked up with a null check because a widget may lack that feature;
    // the other three must exist.
    void bind(has_features& w, const char* image) {
        filename.SetValue(image);
        w.FindFeature("Animation Position")->Connect(&position);
        w.FindFeature("Filename")->Connect(&filename);
        w.FindFeature("Mouse Down")->Connect(&down);
        if (generic_control* c = w.FindFeature("Frame Count")) c->Connect(&frames);
    }
};

struct BmpCtrl2 : ::testing::Test {
    // Declared before root, which keeps a pointer to the skin: members are destroyed in reverse,
    // so the skin outlives it.
    test_skin skins;
    skin_root root{skins.skin.get()};
};

} // namespace

TEST_F(BmpCtrl2, TheBoundPositionPicksTheFrame) {
    skins.strip("knob61", 4, 2, 61, "type knob\n", flat);
    skins.strip("bar", 4, 60, 2, "type bargraph\nsegment_count 5\nsegment 0 10\n", flat);
    // The expected offset is a row in the strip, the frame number times the frame height. Position
    // 0.5 on 61 frames is frame 30, so row 60; 7.0 and -1.0 are held to the last and first frame.
    // The bar graph gives 59 when full and -1 when empty, and a missing image gives 0 for both
    // values.
    struct kase {
        const char* image;
        float position;
        int expected;
        int frames;
    } cases[] = {
        {"knob61", 0.5f, 30 * 2, 61}, {"knob61", 1.0f, 60 * 2, 61}, {"knob61", 7.0f, 60 * 2, 61},
        {"knob61", -1.0f, 0, 61},     {"bar", 1.0f, 59, 2},          {"bar", 0.0f, -1, 2},
        {"missing", 0.5f, 0, 0},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " at " + std::to_string(c.position));
        bound v;
        auto* w = new CMyBmpCtrl2;
        v.bind(*w, c.image);
        v.position.SetValue(c.position);
        root.host(w, CRect(0, 0, 40, 40));
        EXPECT_EQ(v.frames.GetValue(), c.frames);
        EXPECT_EQ(w->GetFrameOffset(), c.expected) << "opening picks up the bound value";
        // The widget goes before v leaves scope, since its features are connected to v's
        // variables.
        root.DeleteChild(w);
    }
}

TEST_F(BmpCtrl2, GesturesWriteThePositionAndTheFrameFollowsTheReport) {
    skins.strip("knob", 4, 2, 11, "type knob\nmouse_response vertical\n", flat);
    bound v;
    auto* w = new CMyBmpCtrl2;
    v.bind(*w, "knob");
    root.host(w, CRect(0, 0, 40, 40));
    // No window dispatches the mouse in this test, so it takes the capture and calls the handlers
    // itself.
    w->SetCapture();
    w->OnPaintLButtonDown(0, 20, 20);
    EXPECT_TRUE(v.down.GetValue());
    // 100 pixels up at 0.005 give 0.5, which on 11 frames is frame 5.
    w->OnPaintMouseMove(0, 20, -80);
    EXPECT_FLOAT_EQ(v.position.GetValue(), 0.5f) << "0.005 a pixel";
    EXPECT_EQ(w->GetFrameOffset(), 5 * 2);
    // Another 100 pixels at the finer rate add 0.1 to the 0.5 already reached, so the change of
    // rate in mid-drag causes no jump.
    w->OnPaintMouseMove(MK_CONTROL, 20, -180);
    EXPECT_FLOAT_EQ(v.position.GetValue(), 0.6f) << "0.001 with Ctrl";
    w->OnPaintLButtonUp(0, 20, -180);
    EXPECT_FALSE(v.down.GetValue());

    // Unbound, the write goes nowhere and nothing comes back.
    skins.strip("step4", 4, 2, 4, "type knob\nmouse_response step\n", flat);
    auto* loose = new CMyBmpCtrl2;
    bound lv;
    lv.bind(*loose, "step4");
    // Taken off after bind, so the widget has no variable to report its new position. A step that
    // waited for the frame to change would never end.
    loose->FindFeature("Animation Position")->Disconnect();
    root.host(loose, CRect(50, 0, 90, 40));
    loose->OnPaintLButtonDown(0, 5, 5); // returns after one pass over the frames
    EXPECT_EQ(loose->GetFrameOffset(), 0);
}

TEST_F(BmpCtrl2, AStepImageWrapsAndAButtonPressesAndReleases) {
    skins.strip("step4", 4, 2, 4, "type knob\nmouse_response step\n", flat);
    skins.strip("button", 4, 2, 1, "type knob\nmouse_response click\n", flat);
    bound sv, bv;
    auto* s = new CMyBmpCtrl2;
    sv.bind(*s, "step4");
    root.host(s, CRect(0, 0, 4, 2));
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        s->OnPaintLButtonDown(0, 1, 1);
        s->OnPaintLButtonUp(0, 1, 1);
        // Divided by the frame height of 2 to get back the frame number. Four frames make the
        // fourth click return to 0.
        frames.push_back(s->GetFrameOffset() / 2);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1}));

    auto* b = new CMyBmpCtrl2;
    bv.bind(*b, "button");
    root.host(b, CRect(10, 0, 14, 2));
    b->OnPaintLButtonDown(0, 1, 1);
    EXPECT_EQ(bv.position.GetValue(), 1.0f);
    b->OnPaintLButtonUp(0, 1, 1);
    EXPECT_EQ(bv.position.GetValue(), 0.0f);
}

TEST_F(BmpCtrl2, TheTintIsTheGammaEncodedColour) {
    // Channels are raised to 1/2.2 before scaling: 0.5 becomes 0.73, times 255 is 186. Hue 0.999
    // leaves 0.006 of blue, which the same curve lifts to 25. Out-of-range inputs are accepted,
    // and a brightness of -1 counts as 0, so the last case is black.
    struct kase {
        float h, s, v;
        COLORREF expected;
    } cases[] = {
        {0.3f, 0.0f, 0.5f, RGB(186, 186, 186)}, // no saturation: the grey of the brightness
        {0.0f, 1.0f, 1.0f, RGB(255, 0, 0)},
        {1.0f / 3, 1.0f, 1.0f, RGB(0, 255, 0)},
        {0.999f, 1.0f, 1.0f, RGB(255, 0, 25)},
        {2.0f, 2.0f, -1.0f, RGB(0, 0, 0)},
    };
    for (const kase& c : cases) {
        CMyBmpCtrlTinted t;
        variable<float, MetaData_float> h(c.h), s(c.s), v(c.v);
        t.FindFeature("Hue")->Connect(&h);
        t.FindFeature("Saturation")->Connect(&s);
        t.FindFeature("Brightness")->Connect(&v);
        EXPECT_EQ(t.GetTint(), c.expected) << c.h << " " << c.s << " " << c.v;
    }
}

namespace {

class BmpCtrl2Window : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        // Set before the window opens, so widgets hosted later find their images.
        w.skin = skins.skin.get();
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 400, 300), WS_POPUP | WS_VISIBLE));
        w.Open();
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // From window to screen coordinates: the window's corner is at 100, 100.
    static CPoint at(int x, int y) { return {100 + x, 100 + y}; }
    test_skin skins;
    skin_window w;
};

} // namespace

TEST_F(BmpCtrl2Window, AClickOnAnInvisiblePixelFallsThroughToWhatIsBehind) {
    // A 10 x 10 knob whose left half is invisible.
    skins.strip("half", 10, 10, 1, "type knob\nmouse_response vertical\n",
                [](int, int x, int) { return x < 5 ? 0xFF000000u : 0x00FF0000u; });
    visual_test::event_log log;
    w.add("behind", CRect(0, 0, 100, 100), &log);
    bound v;
    auto* k = new CMyBmpCtrl2;
    v.bind(*k, "half");
    w.host(k, CRect(20, 20, 30, 30));
    // Both widgets cover the point clicked, so the knob must be in front for the test to mean
    // anything.
    k->BringToFront();
    // Window x 22 is the knob's column 2, in the invisible half; 27 below is column 7, in the
    // visible one.
    hl->click(at(22, 25));
    EXPECT_EQ(log, (visual_test::event_log{"behind down 22,25", "behind up 22,25"}));
    // Lets the double-click time pass, so the next press counts as a new click.
    hl->advance(1000);
    hl->move_to(at(27, 25));
    hl->press();
    EXPECT_TRUE(v.down.GetValue()) << "the visible half is hit";
    hl->release();
    // Still the two events of the first click: the press on the visible half did not reach the
    // widget behind.
    EXPECT_EQ(log.size(), 2u);
    w.DeleteChild(k);
    // The widget behind writes to log, a local of this test, so it is removed before log goes.
    w.DeleteOwnedChildren();
}

TEST_F(BmpCtrl2Window, AGreyTintedImageShowsTheGreyOfItsBrightness) {
    // Full strength in each pixel, so the drawn colour is the tint itself with nothing of the
    // background mixed in.
    std::vector<uint8_t> grey(6 * 6, 255);
    skins.grey_image("dot", 6, 6, grey, "type knob\n");
    auto* t = new CMyBmpCtrlTinted;
    variable<CString, MetaData_filename> name("dot");
    variable<float, MetaData_float> s(0.0f), v(0.5f);
    t->FindFeature("Filename")->Connect(&name);
    t->FindFeature("Saturation")->Connect(&s);
    t->FindFeature("Brightness")->Connect(&v);
    w.host(t, CRect(10, 10, 16, 16));
    ASSERT_NE(t->GetImage(), nullptr);
    EXPECT_EQ(t->GetImage()->kind, 1) << "asked for as a grey image";
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    EXPECT_EQ(shot.GetPixel(12, 12), qv::gui::pixel_from_colour(RGB(186, 186, 186)));
    w.DeleteChild(t);
}

TEST_F(BmpCtrl2Window, TheJoystickRunsLeftToRightAndBottomToTop) {
    skins.strip("puck", 20, 20, 1, "type knob\n", flat);
    auto* j = new MyBmpCtrl_Joystick;
    variable<CString, MetaData_filename> name("puck");
    variable<float, MetaData_float> x(0.0f), y(0.0f);
    j->FindFeature("Filename")->Connect(&name);
    j->FindFeature("Position X")->Connect(&x);
    j->FindFeature("Position Y")->Connect(&y);
    w.host(j, CRect(0, 0, 100, 100));
    // The image can travel 100 - 20 = 80 pixels each way. Y is turned over, so 0 lies at 80 and 1
    // at 0; 0.25 gives 0.75 * 80 = 60.
    EXPECT_EQ(j->GetImageOrigin(), CPoint(0, 80)) << "0, 0 is bottom left";
    x.SetValue(1.0f);
    y.SetValue(1.0f);
    EXPECT_EQ(j->GetImageOrigin(), CPoint(80, 0));
    x.SetValue(0.5f);
    y.SetValue(0.25f);
    EXPECT_EQ(j->GetImageOrigin(), CPoint(40, 60));

    // Dragging right and up moves both axes; the image follows.
    hl->move_to(at(50, 70)); // on the image: only its pixels take clicks
    hl->press();
    // 20 pixels at 0.005 add 0.1 to each axis. The image therefore moves 0.1 * 80 = 8 pixels and
    // does not keep up with the pointer.
    hl->move_to(at(70, 50));
    hl->release();
    EXPECT_FLOAT_EQ(x.GetValue(), 0.6f);
    EXPECT_FLOAT_EQ(y.GetValue(), 0.35f);
    EXPECT_EQ(j->GetImageOrigin(), CPoint(48, 52));
    w.DeleteChild(j);
}

TEST_F(BmpCtrl2, ANewFilenameLoadsTheImageAndAsksTheParentToRefit) {
    skins.strip("small", 4, 2, 3, "type knob\n", flat);
    skins.strip("large", 30, 10, 5, "type knob\n", flat);
    bound v;
    auto* w = new CMyBmpCtrl2;
    v.bind(*w, "small");
    root.host(w, CRect(5, 5, 9, 7));
    EXPECT_EQ(v.frames.GetValue(), 3);
    // Stays at 1.0 across the change of image, so the new one must show its own last frame, number
    // 4 of 0 to 4.
    v.position.SetValue(1.0f);
    v.filename.SetValue("large");
    EXPECT_EQ(v.frames.GetValue(), 5);
    EXPECT_EQ(w->GetImage()->frame_width, 30);
    EXPECT_EQ(w->GetFrameOffset(), 4 * 10);
    EXPECT_EQ(root.fitted, (std::vector<CVisualOb*>{w})) << "the parent lays it out anew";
    v.filename.SetValue("");
    EXPECT_EQ(w->GetImage(), nullptr);
    EXPECT_EQ(v.frames.GetValue(), 5) << "no name: the count stays";
}

TEST_F(BmpCtrl2, ARotaryImageOfNoSizeDragsVertically) {
    skins.strip("rknob", 4, 2, 11, "type knob\nmouse_response rotary\n", flat);
    bound v;
    auto* w = new CMyBmpCtrl2;
    v.bind(*w, "rknob");
    // An empty rectangle has no rim to turn around, so the rotary image has to fall back to a
    // vertical drag.
    root.host(w, CRect(0, 0, 0, 0));
    w->SetCapture();
    w->OnPaintLButtonDown(0, 0, 0);
    w->OnPaintMouseMove(0, 0, -20);
    w->OnPaintLButtonUp(0, 0, -20);
    // 20 pixels up give 0.2, or 0.01 a pixel, twice the rate of the vertical knob above.
    EXPECT_FLOAT_EQ(v.position.GetValue(), 0.2f);
}
