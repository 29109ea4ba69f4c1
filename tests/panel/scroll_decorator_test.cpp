// The scrolling window around a container's panel view: which bars are in
// use and what they are given, bars not in use hidden with their area given
// to the content, the position reported to the view (and so stored in the
// container), the bars' and the wheel's steps, the mouse mapped through the
// scroll, and the space bar starting or stopping the engine.
#include "document/CContainer.h"
#include "document/document_services.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyView.h"
#include "panel/ScrollDecorator.h"
#include "panel/panel_visuals.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/panel_view_fixture.h"

#include <gtest/gtest.h>

using namespace panel_view_test;

namespace {

struct app_double : application_services {
    int toggles = 0;
    void AddIdleClient(CDocOb*) override {}
    void RemoveIdleClient(CDocOb*) override {}
    void ShowHelp(const CString&) override {}
    void ToggleEngine() override { ++toggles; }
};

struct doc_with_app : visual_test::doc_double {
    app_double app;
    application_services* GetApplication() override { return &app; }
};

// Writes down the characters that reach it.
struct char_sink : visual_test::dummy {
    using dummy::dummy;
    // Only characters are noted here; the base notes key presses under the word "key", so a key
    // press whose character was taken away on its way still shows in the log.
    void OnPaintChar(unsigned key, unsigned, unsigned) override { note("char " + std::to_string(key)); }
};

// A container filling a windowless holder in a root window: the holder
// lacks 0x100000, so the container's view comes inside a scrolling window.
class PanelScroller : public qv::gui::test::gui_test {
protected:
    static constexpr CPoint root_at{50, 50};
    // The document is hooked into shown before the holder that carries it is added, and the window
    // opens last. The scrolling window comes later, from show(), once a test has filled the
    // container.
    void SetUp() override {
        gui_test::SetUp();
        install_panel_visuals();
        shown.doc = &doc;
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(root_at, CSize(320, 240)), WS_POPUP | WS_VISIBLE));
        holder = w.add("holder", CRect(0, 0, 320, 240), &log, &shown);
        w.Open();
    }
    // The window closes first because its views were populated from the container, which goes
    // next.
    void TearDown() override {
        w.Close();
        box.reset();
        gui_test::TearDown();
    }
    // A child of the container whose panel rect ends at the corner given.
    face_doc* child_ending_at(CPoint corner) {
        // Never deleted here: the child is handed to the container. Its lower right corner sets
        // how far the content reaches.
        auto* d = new face_doc("far", &log);
        d->panel = CRect(corner.x - 20, corner.y - 10, corner.x, corner.y);
        box->AddChild(d);
        return d;
    }
    // Takes the holder's first child as the scrolling window, so none may be left from an earlier
    // call. Mode and rect are set before opening, and the pump handles waiting messages before the
    // caller measures. Null means that the first child is no ScrollDecorator.
    ScrollDecorator* show(int mode = ScrollDecorator::mode_auto, const CRect& r = CRect(0, 0, 200, 100)) {
        box->PopulateView(holder);
        std::unique_ptr<it_visual_ob> it(holder->CreateChildIterator());
        it->First();
        auto* s = dynamic_cast<ScrollDecorator*>(it->CurrentItem());
        if (!s) return nullptr;
        s->SetScrollBarMode(mode);
        s->SetRect(r);
        s->Open();
        qv::gui::pump();
        return s;
    }
    CRect client_of(ScrollDecorator* s) {
        CRect r;
        static_cast<CWnd*>(s)->GetClientRect(&r);
        return r;
    }

    // Members die in reverse order, so the log, declared first, outlives the children and the
    // holder that were given its address.
    event_log log;
    std::unique_ptr<CContainer> box = make_container();
    doc_with_app doc;
    visual_test::shown_doc shown;
    visual_test::root_window w;
    visual_test::dummy* holder = nullptr;
};

} // namespace

// A bar's page is a quarter of the overflow and its max is both together: 250 in a window of 200
// leaves 50, so the page is 50 / 4 = 12 and the max 62. In mode_auto an overflow of 10, less than
// the 17 a bar takes up, brings no bar unless the content is already scrolled.
TEST_F(PanelScroller, BarsInUseFollowTheContentAndTheRestGoesToTheView) {
    struct row {
        const char* what;
        int mode;
        CPoint extent, start;
        bool horizontal, vertical;
        // The range also covers the present position: content that fits but stands at 30 gets a
        // page of 30 / 4 = 7 and a max of 37, so it can be scrolled back.
        int h_max, h_page;
        // Each bar takes 17 from the other direction, and overflow is measured against what is
        // left: with both bars, 400 - 183 and 300 - 83 are both 217, and 217 + 54 = 271.
        CRect visible;
    } rows[] = {
        {"mode 1 never shows bars", ScrollDecorator::mode_none, {400, 300}, {0, 0}, false, false, 0, 0, {0, 0, 200, 100}},
        {"50 wider, no vertical bar", ScrollDecorator::mode_auto, {250, 50}, {0, 0}, true, false, 62, 12, {0, 0, 200, 83}},
        {"10 wider: less than a bar", ScrollDecorator::mode_auto, {210, 50}, {0, 0}, false, false, 12, 2, {0, 0, 200, 100}},
        {"10 wider, already scrolled", ScrollDecorator::mode_auto, {210, 50}, {5, 0}, true, false, 12, 2, {0, 0, 200, 83}},
        {"both ways", ScrollDecorator::mode_enabled, {400, 300}, {0, 0}, true, true, 271, 54, {0, 0, 183, 83}},
        {"fits, scrolled: the bar comes back to 0", ScrollDecorator::mode_auto, {100, 50}, {30, 0}, true, false, 37, 7,
         {0, 0, 200, 83}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        box = make_container();
        child_ending_at(r.extent);
        box->SetScrollPosition(VIEW_PANEL, r.start.x, r.start.y);
        ScrollDecorator* s = show(r.mode);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetBar(SB_HORZ).in_use, r.horizontal);
        EXPECT_EQ(s->GetBar(SB_VERT).in_use, r.vertical);
        EXPECT_EQ(s->GetBar(SB_HORZ).max, r.h_max);
        EXPECT_EQ(s->GetBar(SB_HORZ).page, r.h_page);
        EXPECT_EQ(s->GetVisibleArea(), r.visible);
        EXPECT_EQ(client_of(s), r.visible) << "a bar not in use is hidden";
        EXPECT_EQ(s->GetScrollPosition(), r.mode == ScrollDecorator::mode_none ? CPoint() : r.start);
        // show() reads the holder's first child, so this window must go before the next row makes
        // its own, and before the container behind it is replaced.
        holder->DeleteChild(s);
    }
}

TEST_F(PanelScroller, EveryScrollReachesTheViewAndTheContainerKeepsIt) {
    child_ending_at({400, 300});
    box->SetScrollPosition(VIEW_PANEL, 7, 0);
    ScrollDecorator* s = show();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(7, 0)) << "opened where the container left it";
    EXPECT_NE(dynamic_cast<CMyView*>(s->GetContent()), nullptr);
    EXPECT_EQ(s->GetContent()->GetRect(), CRect(0, 0, 6000, 6000));
    auto* wnd = static_cast<CWnd*>(s);
    // 300 - 83 = 217 over: 0..271, page 54, so the last position is 218.
    const int v_limit = s->GetBar(SB_VERT).limit();
    // 271 - 54 + 1 = 218, one more than the overflow of 217. The steps below are built on it, so a
    // wrong limit stops the test here.
    ASSERT_EQ(v_limit, 218);
    // Each step starts where the one before ended. A line is 10 and a page step is 54 - 1 = 53:
    // from 7, a line down gives 17, two lines up give 7 and then -3, held at 0. A page up from 218
    // gives 165.
    struct step {
        UINT message, code;
        int thumb;
        CPoint to;
    } steps[] = {
        {WM_HSCROLL, SB_LINEDOWN, 0, {17, 0}},
        {WM_HSCROLL, SB_LINEUP, 0, {7, 0}},
        {WM_HSCROLL, SB_LINEUP, 0, {0, 0}}, // clamped at 0
        {WM_VSCROLL, SB_PAGEDOWN, 0, {0, 53}},
        {WM_VSCROLL, SB_THUMBTRACK, 1000, {0, v_limit}},
        {WM_VSCROLL, SB_LINEDOWN, 0, {0, v_limit}}, // at the end
        {WM_VSCROLL, SB_PAGEUP, 0, {0, v_limit - 53}},
        {WM_HSCROLL, SB_THUMBTRACK, 40, {40, v_limit - 53}},
        {WM_HSCROLL, SB_ENDSCROLL, 0, {40, v_limit - 53}},
    };
    for (const step& st : steps) {
        wnd->SendMessage(st.message, MAKEWPARAM(st.code, unsigned(st.thumb)), 0);
        EXPECT_EQ(s->GetScrollPosition(), st.to) << st.code;
        EXPECT_EQ(box->GetScrollPosition(VIEW_PANEL), st.to) << "notice 13 to the view, kept by the container";
        EXPECT_EQ(wnd->GetScrollPos(SB_VERT), st.to.y);
    }

    // The window's own bar, pressed on its right arrow.
    hl->click(root_at + CPoint(175, 91));
    // The click at (175, 91) lies in the strip below 83, within the last 17 before 183. One line
    // on from 40 is 50.
    EXPECT_EQ(s->GetScrollPosition().x, 50);

    // The wheel: 120 a notch, one short of the bar's last position.
    s->ScrollTo(0, 0);
    const CPoint inside = root_at + CPoint(40, 40);
    hl->wheel(inside, -1);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, 120));
    hl->wheel(inside, -1);
    // Two notches would be 240; the wheel stops at the overflow itself, 217.
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, v_limit - 1));
    hl->wheel(inside, 3);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(box->GetScrollPosition(VIEW_PANEL), CPoint(0, 0));
}

// 110 in a window of 100 leaves 10, too little for a bar, yet that strip must stay reachable. A
// notch of 120 is held at 10, and the notch back at 0.
TEST_F(PanelScroller, TheWheelScrollsASmallOverflowWithoutAVerticalBar) {
    child_ending_at({150, 110}); // 10 taller than the window: no bar
    ScrollDecorator* s = show();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetBar(SB_VERT).in_use);
    const CPoint inside = root_at + CPoint(40, 40);
    hl->wheel(inside, -1);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, 10));
    hl->wheel(inside, 1);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, 0));
    // The bars themselves do nothing while not in use.
    static_cast<CWnd*>(s)->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(PanelScroller, ClicksAndPaintingFollowTheScroll) {
    face_doc* far = child_ending_at({320, 220});
    // This is further than the content needs, as 320 - 183 is only 137. The stored position is
    // kept all the same, because the range stretches to cover it.
    box->SetScrollPosition(VIEW_PANEL, 250, 150);
    ScrollDecorator* s = show();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetScrollPosition(), CPoint(250, 150));
    // far's visual at (300, 210) in the view shows at (50, 60) in the window.
    log.clear();
    hl->click(root_at + CPoint(52, 63));
    // The click at (52, 63) plus the scroll of (250, 150) is (302, 213) in the view, which is (2,
    // 3) inside far.
    EXPECT_EQ(log, (event_log{"far 1 down 2,3", "far 1 up 2,3"}));

    // A coloured child drawn where the scroll puts it.
    auto* view = static_cast<CMyView*>(s->GetContent());
    auto* mark = new visual_test::dummy("mark");
    mark->face = visual_test::dummy::look::opaque;
    mark->colour = RGB(200, 20, 20);
    view->AdoptChild(mark, true);
    // Less the scroll this is 10 to 20 both ways in the window, so (15, 15) falls inside the mark
    // and (25, 15) to its right.
    mark->SetRect(CRect(260, 160, 270, 170));
    mark->Open();
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    EXPECT_EQ(shot.GetPixel(15, 15), qv::gui::pixel_from_colour(RGB(200, 20, 20)));
    EXPECT_NE(shot.GetPixel(25, 15), qv::gui::pixel_from_colour(RGB(200, 20, 20)));
    (void)far;
}

TEST_F(PanelScroller, TheSpaceBarTogglesTheEngineOtherKeysGoToTheFocus) {
    child_ending_at({150, 50});
    ScrollDecorator* s = show();
    ASSERT_NE(s, nullptr);
    auto* view = static_cast<CMyView*>(s->GetContent());
    auto* sink = new char_sink("sink", &log);
    view->AdoptChild(sink, false);
    sink->Open();
    static_cast<CWnd*>(s)->SetFocus();
    hl->key_press(VK_SPACE, ' ');
    EXPECT_EQ(doc.app.toggles, 1);
    sink->SetFocus();
    log.clear();
    hl->key_press('A', 'a');
    hl->key_press(VK_SPACE, ' ');
    // 65 is the key and 97 its character. The space still delivers its key, 32, but its character
    // never reaches the sink and raises the count to 2 instead.
    EXPECT_EQ(log, (event_log{"sink key 65", "sink char 97", "sink key 32"})) << "the space is the engine's";
    EXPECT_EQ(doc.app.toggles, 2);
}

// Content and position are both held to 65536, so 2147483647 becomes 65536 and -5 becomes 0. The
// vertical overflow is then 65536 - 83 = 65453, a quarter of it 16363, and the max 81816.
TEST_F(PanelScroller, RectsAndPositionsFarOutFromAPatchStayInReach) {
    child_ending_at({2000000000, 2000000000});
    box->SetScrollPosition(VIEW_PANEL, 2147483647, -5);
    ScrollDecorator* s = show();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(65536, 0));
    EXPECT_TRUE(s->GetBar(SB_HORZ).in_use);
    EXPECT_EQ(s->GetBar(SB_VERT).max, 65536 - 83 + (65536 - 83) / 4);
    hl->wheel(root_at + CPoint(40, 40), -1);
    EXPECT_EQ(s->GetScrollPosition(), CPoint(65536, 120));
}
