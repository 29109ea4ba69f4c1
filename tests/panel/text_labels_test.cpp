// Text labels on a panel: colours, transparency, alignment and size, the
// watched parameter and the module title; the feature-driven label's lines,
// extent and inline editing.
#include "tests/document/fake_parameter.h"
#include "tests/panel/window_widget_fixture.h"

#include "engine/InterfaceObject.h"
#include "engine/notification_codes.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyTextLabel.h"
#include "panel/CMyTextLabel2.h"
#include "panel/SkinFontInfo.h"
#include "panel/skin_text.h"

#include <gtest/gtest.h>

using namespace window_widget_test;

namespace {

// Each test starts with an open root window, so labels added to it are painted and can be read
// back from a snapshot.
class TextLabels : public widget_window {
protected:
    void SetUp() override {
        widget_window::SetUp();
        open_root();
    }
    // The rows of the root's picture inside r with ink: pixels unlike r's corner.
    int inked_rows(const CRect& r) {
        // Pending paints run before the snapshot, so a value set just before the call already
        // shows in the count.
        qv::gui::pump();
        const CBitmap shot = qv::gui::snapshot(root->GetSafeHwnd());
        // The corner stands for the background, so the caller must pass a rect whose top left
        // pixel has no ink.
        const uint32_t paper = shot.GetPixel(r.left, r.top);
        int rows = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (shot.GetPixel(x, y) != paper) {
                    ++rows;
                    break;
                }
        return rows;
    }
};

} // namespace

TEST_F(TextLabels, OpaqueTransparentCentredAndCategoryColour) {
    root->add(new stripes, CRect(0, 0, 320, 200));
    auto* opaque = root->add(new CMyTextLabel("Opaque", CRect(10, 10, 110, 30), false), CRect(10, 10, 110, 30));
    root->add(new CMyTextLabel("Clear", CRect(10, 40, 110, 60), true), CRect(10, 40, 110, 60));
    auto* black = new CMyTextLabel("Black", CRect(), true);
    black->SetTextColor(0x000000);
    root->add(black, CRect(10, 70, 110, 90));
    auto* centred = new CMyTextLabel("Mid", CRect(), false);
    centred->SetCentered(true);
    centred->SetBackgroundColor(0xFFFFFF);
    // The width of 41 is odd, so the golden picture also fixes how the centre is rounded.
    root->add(centred, CRect(10, 100, 51, 120));
    auto* right = new CMyTextLabel("Right", CRect(), false);
    right->SetRightAligned(true);
    root->add(right, CRect(10, 130, 110, 150));

    EXPECT_EQ(opaque->GetTextColor(), label_colour); // 0xFFFFFF took the category's
    EXPECT_EQ(black->GetTextColor(), 0x000000u);
    EXPECT_EQ(pixel(108, 12), 0xFF0000u) << "opaque: the background fills the rect";
    // Both points are in column 108, one inside the clear label beside its text and one above the
    // labels; they can be compared because the stripes look the same 40 rows apart.
    EXPECT_EQ(pixel(108, 42), pixel(108, 2)) << "transparent: the stripes stay";
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::snapshot(root->GetSafeHwnd()), "text_labels");
}

TEST_F(TextLabels, CentredTextSitsAtHalfTheWidthRoundedDown) {
    // Widths 40 and 41 both centre at 20; 42 moves the text a pixel.
    auto picture = [&](int width) {
        auto* l = new CMyTextLabel("Mid", CRect(), false);
        l->SetCentered(true);
        root->add(l, CRect(0, 0, width, 20));
        qv::gui::pump();
        CBitmap shot = qv::gui::snapshot(root->GetSafeHwnd());
        std::vector<uint32_t> px;
        // Only the first 40 columns are compared, the part common to all three widths, so a
        // difference comes from the text's position and not from the wider background.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) px.push_back(shot.GetPixel(x, y));
        root->DeleteChild(l);
        return px;
    };
    const auto forty = picture(40);
    EXPECT_EQ(picture(41), forty);
    EXPECT_NE(picture(42), forty);
}

TEST_F(TextLabels, SizeFollowsTheTextAndAnEmptyLabelKeepsALine) {
    CMyTextLabel empty("", CRect(), false), word("Word", CRect(), false);
    // AddChild leaves the ownership with the test, since the labels are on the stack; both must
    // leave the root before they are destroyed.
    root->AddChild(&empty, false);
    root->AddChild(&word, false);
    const CSize line = skin_text_extent(skin->GetFontInfo("control_label"), "Word");
    EXPECT_EQ(word.GetPreferredSize(), line);
    EXPECT_EQ(empty.GetPreferredSize().cy, line.cy);
    EXPECT_GT(empty.GetPreferredSize().cx, 0);
    root->RemoveChild(&empty);
    root->RemoveChild(&word);
    // A category the skin lacks measures with the default one.
    CMyTextLabel odd("Word", CRect(), false);
    odd.SetFontCategory("no such category");
    EXPECT_EQ(odd.GetPreferredSize(), skin_text_extent(SkinFontInfo::Default(), "Word"));
}

TEST_F(TextLabels, ShowsTheWatchedDisplayTextAndTheModuleTitle) {
    // Value 2 shows as Slow: it is matched against the number after the equals sign, not used as
    // an index, which would give Fast.
    fake_parameter p(DT_ENUM, "2", "Off=0,Slow=2,Fast=5");
    auto* l = root->add(new CMyTextLabel("", CRect(), false), CRect(0, 0, 80, 20));
    l->Watch(&p);
    EXPECT_EQ(l->GetText(), "Slow");
    p.SetValueText("5");
    EXPECT_EQ(l->GetText(), "Fast");
    CString title = "New title";
    // The notice carries the address of a CString as an integer, so the string must live until
    // OnNotify returns.
    l->OnNotify(nullptr, NOTIFY_TEXT_CHANGED, reinterpret_cast<intptr_t>(&title));
    EXPECT_EQ(l->GetText(), "New title");
}

TEST_F(TextLabels, Label2DrawsOneLineUnlessMultiline) {
    variable<CString, MetaData_filename> text;
    text.SetValue("alpha beta\ngamma delta\nepsilon");
    variable<bool, MetaData_none> multi;
    auto* l = root->add(new CMyTextLabel2, CRect(10, 10, 110, 110));
    l->Text().Connect(&text);
    l->Multiline().Connect(&multi);
    const CRect area(10, 10, 110, 110);
    const int line = skin_text_extent(skin->GetFontInfo("normal"), "Ag").cy;
    const int one = inked_rows(area);
    EXPECT_GT(one, 0);
    EXPECT_LE(one, line);
    multi.SetValue(true);
    // Two lines could ink 2 * line rows at most, so more than that needs the third line.
    EXPECT_GT(inked_rows(area), 2 * line);
    l->Text().Disconnect(); // the variables go before the label
    l->Multiline().Disconnect();
}

TEST_F(TextLabels, Label2MeasuresANumberOutsideThePanel) {
    const CSize number = skin_text_extent(skin->GetFontInfo("normal"), "8888.8");
    CMyTextLabel2 in_panel;
    CMyTextLabel3 three;
    root->AddChild(&in_panel, false);
    root->AddChild(&three, false);
    // The same label type asks for 4 by 4 under this root but for the size of the sample number
    // under the structure root below; CMyTextLabel3 adds 6 pixels to the number each way.
    EXPECT_EQ(in_panel.GetPreferredSize(), CSize(4, 4));
    EXPECT_EQ(three.GetPreferredSize(), CSize(number.cx + 6, number.cy + 6));
    root->RemoveChild(&in_panel);
    root->RemoveChild(&three);
    EXPECT_FALSE(three.TestFlags(VF_FILL_CELL_HEIGHT));

    widget_root structure(256);
    structure.skin = skin.get();
    CMyTextLabel2 outside;
    structure.AddChild(&outside, false);
    EXPECT_EQ(outside.GetPreferredSize(), number);
    structure.RemoveChild(&outside);
}

namespace {
// The last request and the number of calls, left by test_maker for the test to read; the count is
// zeroed before the first click.
inline_edit_request g_request;
int g_made = 0;
CVisualOb* test_maker(const inline_edit_request& r) {
    g_request = r, ++g_made;
    // No editor is made: the test needs only the request, and the label has to accept a null
    // result.
    return nullptr;
}
// The panel ancestor an inline editor joins.
struct view_root : widget_root {
    panel_role PanelRole() const override { return panel_role::view; }
};
} // namespace

TEST_F(TextLabels, Label2EditsInPlaceOnlyInNormalMode) {
    // The maker is set through a free function and not per label, so the earlier one is kept and
    // put back at the end.
    inline_editor_maker old = set_inline_editor_maker(test_maker);
    root.reset();
    root = std::make_unique<view_root>();
    root->skin = skin.get();
    ASSERT_TRUE(root->CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 420, 300), WS_POPUP | WS_VISIBLE));
    root->Open();
    variable<CString, MetaData_filename> text;
    variable<short, MetaData_enum> mode;
    auto* l = root->add(new CMyTextLabel2, CRect(30, 20, 130, 40));
    l->Text().Connect(&text);
    l->Mode().Connect(&mode);
    g_made = 0;
    // The point (40, 25) lies inside the label's rect. The mode variable has not been set yet, and
    // that counts as normal mode.
    hl->click(at(40, 25));
    ASSERT_EQ(g_made, 1);
    EXPECT_EQ(g_request.rect, CRect(30, 20, 130, 40));
    EXPECT_EQ(g_request.text, &text);
    hl->advance(1000);
    mode.SetValue(CMyTextLabel2::mode_read_only);
    hl->click(at(40, 25));
    EXPECT_EQ(g_made, 1);
    l->Text().Disconnect();
    l->Mode().Disconnect();
    set_inline_editor_maker(old);
}
