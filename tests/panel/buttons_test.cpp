// Push buttons on a panel, windowless text buttons and window buttons:
// what a press and a release write, the space bar, toggles, colours, and
// the commands of a text button's menu mapper.
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"
#include "tests/panel/window_widget_fixture.h"

#include "document/variable.h"
#include "panel/CMyButton.h"
#include "panel/CMyTextButton.h"
#include "panel/SkinFontInfo.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/skin_text.h"

#include <gtest/gtest.h>

#include <vector>

using namespace window_widget_test;

namespace {

// Keeps every normalised value written, and whether the mouse was held.
struct level_parameter : fake_parameter {
    // Tests also set this directly, which changes the value without a notice.
    float level = 0.0f;
    std::vector<float> written;
    std::vector<bool> captured;
    CVisualOb* watch_capture_of = nullptr;
    float GetValueNormalised() const override { return level; }
    // Records before comparing, so a write that changes nothing still counts in written. The
    // notice goes out only on a real change and after level is stored, so whoever reads the value
    // on the notice gets the new one.
    void SetValueNormalised(float x) override {
        written.push_back(x);
        // Samples the capture at the moment of the write, which tells a press that holds the mouse
        // from a release that has let go.
        if (watch_capture_of) captured.push_back(watch_capture_of->GetCapture() != nullptr);
        if (x == level) return;
        level = x;
        NotifyValueChanged();
    }
};

class Buttons : public widget_window {
protected:
    void SetUp() override {
        // The base class sets up the window first; the root is opened in it afterwards.
        widget_window::SetUp();
        open_root();
    }
};

constexpr COLORREF on = 0x00FF00, off = 0x808080;

} // namespace

// The test is strictly above one half: 0.5 itself still shows the off colour.
TEST_F(Buttons, TextButtonColourShowsTheParameterAboveOneHalf) {
    level_parameter p;
    auto* b = root->add(new CMyTextButton("Go", CRect(), on, off, nullptr), CRect(10, 10, 60, 30));
    for (float v : {0.0f, 0.5f, 0.51f, 1.0f}) {
        p.level = v;
        // The level was set without a notice, so watching again is what makes the button read it.
        b->Watch(&p);
        EXPECT_EQ(b->GetTextColor(), v > 0.5f ? on : off) << v;
    }
    EXPECT_EQ(b->GetText(), "Go") << "a button keeps its own text";
}

TEST_F(Buttons, MomentaryTextButtonWritesOneThenZeroByMouseAndSpace) {
    level_parameter p;
    auto* b = root->add(new CMyTextButton("Go", CRect(), on, off, nullptr), CRect(10, 10, 60, 30));
    b->Watch(&p);
    p.watch_capture_of = b;
    hl->click(at(20, 20));
    EXPECT_EQ(p.written, (std::vector<float>{1.0f, 0.0f}));
    // The press writes while the button holds the mouse; by the time the release writes 0 the
    // capture is gone already.
    EXPECT_EQ(p.captured, (std::vector<bool>{true, false}));
    p.written.clear(), p.captured.clear();
    // The keys go to the focus holder, so the button needs the focus before the space bar can
    // press it.
    b->SetFocus();
    hl->key_down(VK_SPACE);
    hl->key_up(VK_SPACE);
    EXPECT_EQ(p.written, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(p.captured, (std::vector<bool>{false, false})) << "the keys take no capture";
    // Display-only buttons do nothing.
    b->SetFlags(VF_READ_ONLY, true);
    p.written.clear();
    hl->advance(1000);
    hl->click(at(20, 20));
    EXPECT_TRUE(p.written.empty());
}

// Each click gives one write: the press writes 0 if the value was anything but 0 and 1 otherwise,
// and the release adds none.
TEST_F(Buttons, ToggleTextButtonPressWritesTheInverseAndReleaseNothing) {
    level_parameter p;
    auto* b = root->add(new CMyTextButton("T", CRect(), on, off, nullptr), CRect(10, 10, 60, 30));
    b->toggle = true;
    b->Watch(&p);
    hl->click(at(20, 20));
    EXPECT_EQ(p.written, std::vector<float>{1.0f});
    hl->advance(1000);
    hl->click(at(20, 20));
    EXPECT_EQ(p.written, (std::vector<float>{1.0f, 0.0f}));
    // At 0.3 the button would show its off colour, which needs more than 0.5 to change, yet the
    // toggle treats it as on and writes 0.
    p.level = 0.3f; // anything not zero counts as on
    hl->advance(1000);
    hl->click(at(20, 20));
    EXPECT_EQ(p.written.back(), 0.0f);
}

// The log holds a single command after a whole click, so the press alone sent nothing. Later
// commands given to the button pass through its mapper to the document.
TEST_F(Buttons, TextButtonMenuMapperActsOnReleaseAndTakesTheCommands) {
    visual_test::event_log log;
    visual_test::shown_doc doc;
    doc.log = &log;
    auto* mapper = new control_mapper_bmc_menu(control_mapper_bmc_menu::copy_patch, &doc, 0, nullptr);
    auto* b = root->add(new CMyTextButton(" COPY", CRect(), on, off, mapper), CRect(10, 10, 60, 30));
    // Giving the mapper to the button also tells the mapper which button it belongs to.
    EXPECT_EQ(mapper->GetOwnerVisual(), b);
    hl->click(at(20, 20)); // without a parameter it still works its mapper
    EXPECT_EQ(log, visual_test::event_log{"doc command 32788"});
    b->OnCommand(34909, 0, 0);
    EXPECT_EQ(log.back(), "doc command 34909");
}

// The button reports through two ways at once, the watched parameter and the connected position,
// and both must agree at press and release.
TEST_F(Buttons, WindowButtonHoldsOneWhileTheSpaceBarIsDown) {
    level_parameter p;
    variable<float, MetaData_float> position;
    auto* b = new CMyButton("", CRect(), nullptr);
    b->Watch(&p);
    b->Position().Connect(&position);
    root->add(b, CRect(10, 10, 40, 30));
    // The cast picks the window's own SetFocus, and the root must still learn who holds the focus.
    static_cast<CWnd*>(b)->SetFocus();
    EXPECT_EQ(root->GetFocusHolder(), b);
    hl->key_down(VK_SPACE);
    // Repeats of a held key leave the button pressed; none of them may release or flip it.
    for (int i = 0; i < 3; ++i) hl->key_down(VK_SPACE, 1, true);
    EXPECT_EQ(p.level, 1.0f);
    EXPECT_EQ(position.GetValue(), 1.0f);
    hl->key_up(VK_SPACE);
    EXPECT_EQ(p.level, 0.0f);
    EXPECT_EQ(position.GetValue(), 0.0f);
    p.written.clear();
    hl->click(at(20, 20));
    EXPECT_EQ(p.written, (std::vector<float>{1.0f, 0.0f}));
    // The position is a local variable while the button lives on in the root, so the link is cut
    // before the variable goes.
    b->Position().Disconnect();

    feature_description d;
    ASSERT_TRUE(b->GetFeature(0, d));
    EXPECT_EQ(d.name, "Position");
    EXPECT_EQ(d.datatype, 6);
    EXPECT_FALSE(b->GetFeature(1, d));
    // Without a caption there is no text to measure, and the button falls back to this fixed size.
    EXPECT_EQ(b->GetPreferredSize(), CSize(20, 15));
    // This button lives on the stack, so it must leave the root again before the end of the scope;
    // it joins only to measure its text with the skin's font.
    CMyButton captioned("Reset", CRect(), nullptr);
    root->AddChild(&captioned, false);
    const CSize text = skin_text_extent(skin->GetFontInfo("control_edit"), "Reset");
    // The caption's extent plus 8 across and 4 down.
    EXPECT_EQ(captioned.GetPreferredSize(), CSize(text.cx + 8, text.cy + 4));
    root->RemoveChild(&captioned);
}
