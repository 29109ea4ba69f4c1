// The frequency response display: its table handed to the engine half,
// and the curves and the cross it paints into widgets of any size.
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "modules/meters/UFreqResp.h"
#include "panel/CPaintObject.h"
#include "panel_modules/Ctl_FreqResp.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace panel_module_test;

namespace {

constexpr uint32_t bright = 0x00FF00, dark = 0x006400;

class FreqResp : public engine_panel_rig {
protected:
    void SetUp() override {
        engine_panel_rig::SetUp();
        display = add_as<Ctl_FreqResp>("Freq Response Test");
        ASSERT_NE(display, nullptr);
    }
    // The display painted into a widget of w x h at the top left of a
    // black picture 20 pixels larger each way (and at least 120 wide).
    CBitmap paint(int w, int h) {
        CBitmap picture;
        const CSize size(std::max(w, 100) + 20, h + 20);
        EXPECT_TRUE(picture.CreateSection(size.cx, size.cy));
        CDC dc;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&picture);
        dc.FillSolidRect(CRect(CPoint(), size), RGB(0, 0, 0));
        CPaintObject widget;
        widget.SetRect(CRect(0, 0, w, h));
        display->Paint(&widget, &dc);
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        return picture;
    }
    static int count(const CBitmap& b, uint32_t colour, CRect area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += b.GetPixel(x, y) == colour;
        return n;
    }
    void fill(float height) {
        for (int j = 0; j < Ctl_FreqResp::points; ++j)
            for (int c = 0; c < Ctl_FreqResp::curves; ++c) display->SetHeight(j, c, height);
    }
    Ctl_FreqResp* display = nullptr;
};

} // namespace

TEST_F(FreqResp, TheEngineHalfKeepsTheTableAndWritesNothing) {
    EXPECT_EQ(display->GetSize(), CSize(100, 100));
    auto* dsp = dynamic_cast<UFreqResp*>(build(display));
    ASSERT_NE(dsp, nullptr);
    start();
    run(4096);
    EXPECT_EQ(dsp->result_table(), display->GetDisplayArray(0));
    EXPECT_EQ(display->GetDisplayArray(1), nullptr);
    for (int j = 0; j < Ctl_FreqResp::points; ++j) EXPECT_EQ(display->GetHeight(j, 0), 0.0f);
}

TEST_F(FreqResp, AZeroTableLiesJustBelowTheWidgetUnderTheCross) {
    for (CSize s : {CSize(100, 100), CSize(160, 60)}) {
        SCOPED_TRACE(s.cx);
        const CBitmap b = paint(s.cx, s.cy);
        EXPECT_EQ(count(b, bright, CRect(0, 0, b.GetWidth(), s.cy)), 0) << "no bright green inside";
        EXPECT_EQ(count(b, bright, CRect(0, s.cy, b.GetWidth(), s.cy + 1)), 99) << "the curves at y = H";
        // The cross through the middle, from edge to edge.
        EXPECT_EQ(b.GetPixel(0, s.cy / 2), dark);
        EXPECT_EQ(b.GetPixel(s.cx - 1, s.cy / 2), dark);
        EXPECT_EQ(b.GetPixel(s.cx / 2, 0), dark);
        EXPECT_EQ(b.GetPixel(s.cx / 2, s.cy - 1), dark);
        EXPECT_EQ(count(b, dark, CRect(0, 0, b.GetWidth(), b.GetHeight())), s.cx + s.cy - 1);
    }
}

TEST_F(FreqResp, HeightsOfOneDrawOnTheLastRowOverHundredPointsWhateverTheWidth) {
    fill(1.0f);
    for (int w : {60, 100, 180}) {
        SCOPED_TRACE(w);
        const CBitmap b = paint(w, 80);
        // Point 0 to point 99: each segment ends short of its point.
        for (int x = 0; x < 99; ++x) EXPECT_EQ(b.GetPixel(x, 79), bright) << x;
        EXPECT_EQ(count(b, bright, CRect(99, 0, b.GetWidth(), b.GetHeight())), 0) << "nothing right of 99";
        EXPECT_EQ(count(b, bright, CRect(0, 0, b.GetWidth(), 79)), 0);
    }
}

TEST_F(FreqResp, AValueThatIsNotFiniteCountsAsZero) {
    fill(1.0f);
    display->SetHeight(50, 3, std::numeric_limits<float>::quiet_NaN());
    display->SetHeight(51, 3, std::numeric_limits<float>::infinity());
    display->SetHeight(10, 4, 1.0e30f);
    const CBitmap b = paint(100, 80);
    // Curve 3 dips to y = 80 at points 50 and 51; the others stay on the
    // last row there.
    EXPECT_EQ(b.GetPixel(50, 80), bright);
    EXPECT_EQ(b.GetPixel(50, 79), bright);
}
