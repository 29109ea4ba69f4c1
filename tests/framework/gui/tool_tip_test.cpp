#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/window_manager.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::gui_test;

namespace {

// Two tools side by side, texts given on request; the first request sets the
// tip's width to 128, as a panel does.
class two_tools : public CWnd {
public:
    CString left_text = "Cutoff frequency of the filter in hertz, with the key follow added";
    CString right_text = "Resonance";
    int requests = 0;
    CString kept;

protected:
    INT_PTR OnToolHitTest(CPoint p, TOOLINFO* ti) const override {
        CRect r;
        GetClientRect(&r);
        bool left = p.x < r.Width() / 2;
        if (p.y >= 50) return -1; // the lower strip has no tool
        ti->hwnd = GetSafeHwnd();
        ti->uId = left ? 1 : 2;
        ti->rect = left ? CRect(0, 0, r.Width() / 2, 50) : CRect(r.Width() / 2, 0, r.Width(), 50);
        ti->uFlags = TTF_NOTBUTTON | TTF_ALWAYSTIP;
        ti->lpszText = LPSTR_TEXTCALLBACK;
        return left ? 1 : 2;
    }
    bool OnNotify(WPARAM, LPARAM l, LRESULT* result) override {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(l);
        if (info->hdr.code != TTN_NEEDTEXT) return false;
        if (requests++ == 0) CWnd::FromHandle(info->hdr.hwndFrom)->SendMessage(TTM_SETMAXTIPWIDTH, 0, 128);
        kept = info->hdr.idFrom == 1 ? left_text : right_text;
        info->lpszText = kept;
        *result = 0;
        return true;
    }
};

} // namespace

TEST_F(gui_test, ToolTipShowsAfterTheHoverDelayWrappedAndFollowsTheTool) {
    two_tools w;
    ASSERT_TRUE(w.Create("", "tools", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 200), nullptr, 0));
    w.EnableToolTips();
    hl->move_to({150, 120});
    CToolTipCtrl* tip = qv::gui::layer_tool_tip();
    ASSERT_NE(tip, nullptr);
    hl->advance(499);
    EXPECT_FALSE(tip->IsWindowVisible());
    hl->move_to({151, 121}); // moving restarts the wait
    hl->advance(499);
    EXPECT_FALSE(tip->IsWindowVisible());
    hl->advance(1);
    ASSERT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->shown_text(), w.left_text);
    CRect r;
    tip->GetWindowRect(&r);
    EXPECT_LE(r.Width(), 128 + 8);
    EXPECT_GE(r.Height(), 3 * 14); // wrapped onto several lines
    EXPECT_EQ(r.TopLeft(), CPoint(151, 141)); // below the pointer
    qv::gui::test::expect_golden(qv::gui::snapshot(tip->GetSafeHwnd()), "tool_tip_wrapped");

    // Another tool: the tip goes at once and the new one follows quickly.
    hl->move_to({350, 120});
    EXPECT_FALSE(tip->IsWindowVisible());
    hl->advance(100);
    ASSERT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->shown_text(), "Resonance");
    EXPECT_EQ(w.requests, 2);

    // A click hides it until the pointer reaches another tool.
    hl->press();
    hl->release();
    EXPECT_FALSE(tip->IsWindowVisible());
    hl->advance(1000);
    EXPECT_FALSE(tip->IsWindowVisible());

    // No tool under the pointer: nothing shows.
    hl->move_to({150, 180});
    hl->advance(1000);
    EXPECT_FALSE(tip->IsWindowVisible());
}

TEST_F(gui_test, ToolTipGoesWithItsWindow) {
    auto w = std::make_unique<two_tools>();
    ASSERT_TRUE(w->Create("", "tools", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 200), nullptr, 0));
    w->EnableToolTips();
    hl->move_to({150, 120});
    hl->advance(500);
    CToolTipCtrl* tip = qv::gui::layer_tool_tip();
    ASSERT_TRUE(tip && tip->IsWindowVisible());
    w.reset();
    EXPECT_FALSE(tip->IsWindowVisible());
    hl->advance(1000);
    EXPECT_FALSE(tip->IsWindowVisible());
    // Without a width the text stays on one line.
    EXPECT_EQ(tip->SetMaxTipWidth(-1), 128);
}
