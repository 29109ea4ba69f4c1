// Plug labels (text, colour, tool tip, wire point) and module title bars
// (state icons, caption colours, size), and the labels a module's visual
// adopts through the panel's visual maker.
#include "panel/CPlugWnd.h"
#include "panel/CUGWndTitle.h"
#include "panel/panel_visuals.h"
#include "tests/document/plugs_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/visual_fixture.h"

#include "document/document_visuals.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

#include <string>

using namespace plug_test;

namespace {

// Returns the hint it was built with, so a table of texts can drive the label's tool tip without a
// module type for each one.
struct hinted_plug : CPlug2 {
    hinted_plug(CUG* owner, const char* h) : CPlug2(owner, AUDIO_IN, "0"), hint(h) {}
    CString GetHint() const override { return hint; }
    CString hint;
};

// Answers as a panel view, which a plug label has to find three levels up before it stores a wire
// point.
struct view_dummy : visual_test::dummy {
    using dummy::dummy;
    panel_role PanelRole() const override { return panel_role::view; }
};

// Reports the structure view, the kind in which title bars take the system caption colours.
struct structure_root : visual_test::recording_root {
    int GetViewKind() override { return VIEW_STRUCTURE; }
};

// The module comes from the container, so the tests use the pointer but do not delete it.
struct PanelModuleLabels : ::testing::Test {
    void SetUp() override {
        register_test_types();
        module = box.add("Plug Test");
    }
    plug_test::test_container box;
    CUG* module = nullptr;
};

} // namespace

// The dash stands where the wire leaves: behind the name of an output, which is also
// right-aligned, and in front of the name of an input.
TEST_F(PanelModuleLabels, PlugLabelsDashTheWireSideInTheirTypeColour) {
    struct row {
        int pin;
        const char* text;
        bool right;
    } rows[] = {
        {AUDIO_OUT, "Audio Out-", true},
        {AUDIO_IN, "-Audio In", false},
        {MIDI_IN, "-MIDI In", false},
    };
    for (const row& r : rows) {
        CPlug2* plug = pin(module, r.pin);
        // The label has no parent and is never opened here, so text, flags and colour must all be
        // in place once the constructor returns.
        CPlugWnd label(plug);
        EXPECT_EQ(label.GetText(), r.text);
        EXPECT_EQ((label.GetLabelFlags() & CMyTextLabel::label_right) != 0, r.right) << r.text;
        EXPECT_TRUE(label.GetLabelFlags() & CMyTextLabel::label_transparent) << r.text;
        // The expected colour is looked up from the plug's datatype, so the row table need not
        // repeat the colours.
        const rgb_colour c = CPlug2::GetDatatypeColour(plug->GetDatatype(), false);
        EXPECT_EQ(label.GetTextColor(), RGB(c.r, c.g, c.b)) << r.text;
    }
    // A document-side plug is drawn opaque on its own background.
    structure_root root;
    auto* gui = new CPlugWnd(pin(module, FEATURE_IN));
    root.AdoptChild(gui, false);
    gui->Open();
    EXPECT_FALSE(gui->GetLabelFlags() & CMyTextLabel::label_transparent);
    // A new colour from the plug.
    pin(module, FEATURE_IN)->Notify(NOTIFY_MARK_CLEARED, RGB(1, 2, 3));
    // The colour travels as the second argument of the notice, and the open label takes it over in
    // place of its type colour.
    EXPECT_EQ(gui->GetTextColor(), RGB(1, 2, 3));
}

// The tip ends before the first full stop, so "Audio input. Accepts 10 V." gives "Audio input". A
// stop in first place does not cut, since that would leave nothing of ".hidden", and a hint
// without a stop is shown whole.
TEST_F(PanelModuleLabels, PlugToolTipIsTheHintsFirstSentence) {
    struct row {
        const char* hint;
        const char* tip;
    } rows[] = {
        {"Audio input. Accepts 10 V.", "Audio input"},
        {".hidden", ".hidden"},
        {"No stop", "No stop"},
        {"", ""},
    };
    for (const row& r : rows) {
        hinted_plug plug(module, r.hint);
        CPlugWnd label(&plug);
        EXPECT_EQ(label.GetToolTipText(), r.tip) << r.hint;
    }
    // Made on the heap so that it can go while the label still lives; a label keeping the old
    // pointer would read freed memory in GetToolTipText.
    auto* plug = new hinted_plug(module, "Gone.");
    CPlugWnd label(plug);
    delete plug; // the label forgets it
    EXPECT_EQ(label.GetPlug(), nullptr);
    EXPECT_EQ(label.GetToolTipText(), "");
}

// The point is the sum of the offsets of label, module visual and frame within the view. For the
// output that is x = 10 + 5 + 2 + 41 = 58, one pixel beyond the label's right edge; for the input
// x = 10 + 5 + 50 - 1 = 64, one pixel before its left edge. Both have y = 34, as half of the
// heights 12 and 13 is 6 in whole numbers.
TEST_F(PanelModuleLabels, WirePointLiesOutsideTheDashInTheViewThreeLevelsUp) {
    CPlug2* out = pin(module, AUDIO_OUT);
    CPlug2* in = pin(module, AUDIO_IN);
    view_dummy view("view");
    visual_test::dummy* frame = view.add("frame", CRect(10, 20, 110, 80));
    visual_test::dummy* visual = frame->add("module", CRect(5, 5, 95, 55));
    auto* out_label = new CPlugWnd(out);
    auto* in_label = new CPlugWnd(in);
    visual->AdoptChild(out_label, false);
    visual->AdoptChild(in_label, false);
    out_label->SetRect(CRect(2, 3, 42, 15));
    in_label->SetRect(CRect(50, 3, 80, 16));
    // Sent once the labels have their rects, since the stored point is worked out from where the
    // label lies at that moment.
    out->Notify(45);
    in->Notify(45);
    EXPECT_EQ(out->GetWirePoint(), CPoint(10 + 5 + 2 + 41, 20 + 5 + 3 + 6));
    EXPECT_EQ(in->GetWirePoint(), CPoint(10 + 5 + 50 - 1, 20 + 5 + 3 + 6));

    // Not three levels below a panel view: nothing is stored.
    visual_test::dummy loose("loose");
    visual_test::dummy* only = loose.add("module", CRect(0, 0, 50, 50));
    auto* stray = new CPlugWnd(pin(module, FLOAT_OUT));
    only->AdoptChild(stray, false);
    stray->SetRect(CRect(0, 0, 20, 10));
    // A marker value: finding it unchanged afterwards shows that the update left the plug alone,
    // and did not store zero or a partial sum.
    pin(module, FLOAT_OUT)->SetWirePoint(7, 7);
    stray->UpdateWirePoint();
    EXPECT_EQ(pin(module, FLOAT_OUT)->GetWirePoint(), CPoint(7, 7));
}

TEST_F(PanelModuleLabels, TitleMirrorsTheModuleStatesAndSizesForItsIcon) {
    CUGWndTitle title(module);
    title.SetText("Osc");
    // Text width depends on the font, so the later sizes are compared with this one and not with
    // fixed numbers.
    const int bare = title.GetPreferredSize().cx;
    EXPECT_EQ(title.ShownIcon(), 0);
    module->Notify(NOTIFY_DISPLAY_OPTION, 1);
    EXPECT_EQ(title.ShownIcon(), CUGWndTitle::second_state_icon);
    EXPECT_EQ(title.GetPreferredSize().cx, bare) << "only the switched-off mark takes room";
    module->ToggleSwitchOff();
    EXPECT_EQ(title.ShownIcon(), CUGWndTitle::switched_off_icon) << "switched off wins";
    EXPECT_EQ(title.GetPreferredSize().cx, bare + GetSystemMetrics(SM_CXSMICON));
    // The second state is still set at this point, so both have to be cleared before the title
    // shows no icon.
    module->ToggleSwitchOff();
    module->Notify(NOTIFY_DISPLAY_OPTION, 0);
    EXPECT_EQ(title.ShownIcon(), 0);
    // Without any text the title still asks for some width, so it does not collapse to nothing.
    CUGWndTitle empty(module);
    EXPECT_GE(empty.GetPreferredSize().cx, 6);
}

// The same module drives both titles. Under the structure root the text colour follows the
// selection; under a root of another kind a colour set by hand has to survive opening and a change
// of selection.
TEST_F(PanelModuleLabels, TitleTakesCaptionColoursInTheStructureViewOnly) {
    structure_root root;
    auto* title = new CUGWndTitle(module);
    title->SetFlags(VF_OWNED_BY_PARENT, true);
    root.AdoptChild(title, false);
    title->Open();
    EXPECT_EQ(title->GetTextColor(), GetSysColor(COLOR_INACTIVECAPTIONTEXT));
    module->SetSelected(true, false);
    EXPECT_EQ(title->GetTextColor(), GetSysColor(COLOR_CAPTIONTEXT));

    visual_test::recording_root panel; // kind 0: not the structure view
    auto* plain = new CUGWndTitle(module);
    plain->SetTextColor(RGB(9, 9, 9));
    plain->SetFlags(VF_OWNED_BY_PARENT, true);
    panel.AdoptChild(plain, false);
    plain->Open();
    // The module was selected in the first half, so this is a real change and the title has
    // something to ignore.
    module->SetSelected(false, false);
    EXPECT_EQ(plain->GetTextColor(), RGB(9, 9, 9));
}

TEST_F(PanelModuleLabels, AModuleVisualAdoptsATitleBarOrAPlainLabel) {
    install_panel_visuals();
    document_visuals* v = current_document_visuals();
    visual_test::dummy visual("module");
    module_label bar;
    bar.text = "Osc";
    // The mark alone brings up the switched-off icon below; the module itself is not switched off
    // in this test.
    bar.marked = true;
    bar.font_category = "module_title";
    v->add_module_label(&visual, module, bar);
    module_label plain;
    plain.title_bar = false;
    plain.text = "   ";
    plain.transparent_centred = true;
    v->add_module_label(&visual, module, plain);
    // Children stand in the order they were adopted: the title bar is at the front and the plain
    // label at the back.
    ASSERT_EQ(visual.children.size(), 2u);
    auto* title = dynamic_cast<CUGWndTitle*>(visual.children.front());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Osc");
    EXPECT_EQ(title->GetFontCategory(), "module_title");
    EXPECT_EQ(title->ShownIcon(), CUGWndTitle::switched_off_icon);
    auto* label = dynamic_cast<CMyTextLabel*>(visual.children.back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dynamic_cast<CUGWndTitle*>(label), nullptr);
    // The mask leaves out other flags, so the test asks only that these two are both set.
    EXPECT_EQ(label->GetLabelFlags() & (CMyTextLabel::label_transparent | CMyTextLabel::label_centred),
              uint32_t(CMyTextLabel::label_transparent | CMyTextLabel::label_centred));
    EXPECT_TRUE(label->TestFlags(VF_OWNED_BY_PARENT));
}

namespace {

// Shows a title bar in a real window, as the icon's place can only be checked in painted pixels.
class PanelTitleSnapshot : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        register_test_types();
        module = box.add("Plug Test");
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(0, 0, 120, 40), WS_POPUP | WS_VISIBLE));
        w.Open();
        frame = w.add("frame", CRect(10, 10, 110, 30));
        // An opaque face gives the title a known ground, so that pixels differ only by what the
        // title draws.
        frame->face = visual_test::dummy::look::opaque;
        frame->colour = RGB(200, 200, 200);
        title = new CUGWndTitle(module);
        title->SetText("Oscillator");
        title->SetFlags(VF_OWNED_BY_PARENT, true);
        frame->AdoptChild(title, false);
        title->SetRect(CRect(0, 0, 100, 16));
        // The window was opened before the title was adopted, so the title is opened on its own.
        title->Open();
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    CBitmap shot() {
        // Pending paint messages are handled first; otherwise the picture could still show the
        // state before the last change.
        qv::gui::pump();
        return qv::gui::snapshot(w.GetSafeHwnd());
    }
    // Declared before the window and so destroyed after it, which keeps the module alive as long
    // as visuals may point to it.
    plug_test::test_container box;
    CUG* module = nullptr;
    visual_test::root_window w;
    visual_test::dummy* frame = nullptr;
    CUGWndTitle* title = nullptr;
};

} // namespace

TEST_F(PanelTitleSnapshot, SwitchingOffShowsTheIconAtTheFramesRightEnd) {
    // Taken before switching off, as the picture that both later shots are compared with.
    const CBitmap on = shot();
    module->ToggleSwitchOff();
    const CBitmap off = shot();
    qv::gui::test::expect_golden(off, "module_title_switched_off");
    // The icon's middle, 16 pixels from the frame's right end, changed.
    const int x = 10 + 100 - 8, y = 10 + 8;
    // The sample is window pixel (102, 18): the frame starts at (10, 10) and is 100 wide, and the
    // point lies 8 pixels in from its right end and 8 down.
    EXPECT_NE(off.GetPixel(x, y), on.GetPixel(x, y));
    module->ToggleSwitchOff();
    EXPECT_EQ(shot().GetPixel(x, y), on.GetPixel(x, y)) << "switched on again: gone";
}
