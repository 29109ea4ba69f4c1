// The track-bar slider and the spin button beside its edit box, each on a
// parameter: positions both ways, the range of a list, read-only states.
#include "tests/document/fake_parameter.h"
#include "tests/panel/window_widget_fixture.h"

#include "engine/InterfaceObject.h"
#include "panel/CMyEdit.h"
#include "panel/CMySliderCtrl.h"
#include "panel/CMySpinButtonCtrl.h"
#include "panel/SkinFontInfo.h"

#include <gtest/gtest.h>

using namespace window_widget_test;

namespace {

// A parameter whose normalised value is what was last written.
struct level_parameter : fake_parameter {
    float level = 0.0f;
    int writes = 0;
    float GetValueNormalised() const override { return level; }
    void SetValueNormalised(float x) override {
        // Counts even a write that changes nothing, so a test can see that a control wrote at all.
        // Only a real change notifies the watchers.
        ++writes;
        if (x == level) return;
        level = x;
        NotifyValueChanged();
    }
};

class SliderSpin : public widget_window {
protected:
    void SetUp() override {
        widget_window::SetUp();
        open_root();
    }
};

} // namespace

TEST_F(SliderSpin, SliderTopIsOneAndTheThumbWritesItsPosition) {
    level_parameter p;
    p.level = 0.25f;
    auto* s = new CMySliderCtrl;
    s->Watch(&p);
    root->add(s, CRect(10, 10, 40, 130));
    // Position 0 is the top and 100 the bottom, the reverse of the value: 0.25 gives 100 - 25 =
    // 75.
    EXPECT_EQ(s->GetPos(), 75);
    static_cast<CWnd*>(s)->SetFocus();
    hl->key_press(VK_HOME); // the top
    EXPECT_FLOAT_EQ(p.level, 1.0f);
    // Each key press moves one position, worth 0.01, so ten of them take 1.0 down to 0.9.
    for (int i = 0; i < 10; ++i) hl->key_press(VK_DOWN);
    EXPECT_EQ(s->GetPos(), 10);
    EXPECT_FLOAT_EQ(p.level, 0.9f);
    // 0.004 would stand at 99.6, which rounds to position 100. The write comes from outside the
    // slider, so this also shows that it follows the parameter.
    p.SetValueNormalised(0.004f); // rounds to the bottom
    EXPECT_EQ(s->GetPos(), 100);
    EXPECT_EQ(s->GetPreferredSize(), CSize(30, 56));

    // Without a parameter the thumb moves and nothing is written.
    auto* loose = root->add(new CMySliderCtrl, CRect(50, 10, 80, 130));
    static_cast<CWnd*>(loose)->SetFocus();
    // The first slider still watches this parameter, so the count would also catch a key press
    // that reached the wrong control.
    const int before = p.writes;
    hl->key_press(VK_END);
    EXPECT_EQ(loose->GetPos(), 100);
    EXPECT_EQ(p.writes, before);
}

TEST_F(SliderSpin, SpinCountsTheRangeAndWritesPlainDecimalsThroughItsEdit) {
    fake_parameter p(DT_ENUM, "97", "range 0,99");
    auto* edit = new CMyEdit(DT_ENUM);
    edit->Watch(&p);
    auto* spin = new CMySpinButtonCtrl;
    spin->Watch(&p);
    spin->SetBuddyEdit(edit);
    // Adopted but not opened. Opening the spin button is what creates the edit's window, checked
    // just below.
    root->AdoptChild(edit, true);
    edit->SetRect(CRect(10, 10, 60, 30));
    root->add(spin, CRect(60, 10, 78, 30)); // opens before its buddy, and opens it
    EXPECT_TRUE(edit->HasWindow());
    int lo = -1, hi = -1;
    spin->GetRange32(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
    EXPECT_EQ(spin->GetBuddy(), static_cast<CWnd*>(edit));
    static_cast<CWnd*>(spin)->SetFocus();
    // From 97 the presses give 98 and 99, and the last two change nothing: the count stops at the
    // end of the range and does not wrap to 0.
    for (int i = 0; i < 4; ++i) hl->key_press(VK_UP);
    EXPECT_EQ(p.value, "99") << "stops at the top";
    EXPECT_EQ(edit->GetText(), "99");
    p.SetValueText("1");
    // From 1 the first press gives 0 and the second is held there.
    hl->key_press(VK_DOWN);
    hl->key_press(VK_DOWN);
    EXPECT_EQ(p.value, "0");
    p.SetValueText("junk"); // counts from 0
    hl->key_press(VK_UP);
    EXPECT_EQ(p.value, "1");

    p.editable = false;
    // The button learns of the change through this notification, since setting the field alone
    // tells nobody.
    p.NotifyEditableChanged();
    EXPECT_FALSE(spin->IsWindowEnabled());
    p.editable = true;
    p.NotifyEditableChanged();
    EXPECT_TRUE(spin->IsWindowEnabled());
}

TEST_F(SliderSpin, SpinWithoutParameterCountsOneTo128) {
    auto* spin = root->add(new CMySpinButtonCtrl, CRect(10, 10, 28, 30));
    int lo = -1, hi = -1;
    spin->GetRange32(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 128);
    // With nothing to read a value from, the position is the low end of the range.
    EXPECT_EQ(spin->GetPos32(), 1);
    const CSize c = skin->GetFontInfo("control_edit").GetCharSize();
    // Grows with the control_edit font but is never smaller than 18 by 20.
    EXPECT_EQ(spin->GetPreferredSize(), CSize(std::max<int>(c.cx, 18), std::max<int>(c.cy, 20)));
}
