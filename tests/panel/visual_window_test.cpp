// Visual objects in a real window of the headless display: painting through
// the shared tile, the tile's lifetime, mouse and key routing, capture,
// context menus and their commands, list menus and tool tips.
#include "tests/framework/gui/gui_fixture.h"
#include "tests/document/fake_parameter.h"
#include "tests/panel/visual_fixture.h"

#include "framework/gui/CMenu.h"
#include "framework/gui/CToolTipCtrl.h"
#include "framework/gui/window_dc.h"
#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

#include <memory>

using namespace visual_test;

namespace {

// Each test starts with a fresh, open root window of 330 x 200 that holds the keyboard focus.
// Tests add visuals to w, drive mouse, keys and time through hl, and compare log with the events
// the visuals wrote.
class VisualWindow : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        // The popup has no frame, so its client area starts at its screen corner (100, 100). at()
        // adds that same corner and has to change together with this rectangle.
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 430, 300), WS_POPUP | WS_VISIBLE));
        w.Open();
        // The cast picks the window's SetFocus, because the visual side of the class has a method
        // of the same name.
        static_cast<CWnd&>(w).SetFocus();
    }
    void TearDown() override {
        // own is empty after a test that reset it. Otherwise the window closes before the base
        // fixture is torn down, while the object itself goes later with the fixture's members.
        if (own) own->Close();
        gui_test::TearDown();
    }
    // A client point of the window on the screen.
    static CPoint at(int x, int y) { return {100 + x, 100 + y}; }
    // own has to be declared before w, which binds to its object during construction. After
    // own.reset() the reference w dangles and must not be used.
    std::unique_ptr<root_window> own = std::make_unique<root_window>();
    root_window& w = *own;
    event_log log;
};

// Remembers where the tiles put its origin.
struct origin_probe : dummy {
    origin_probe() : dummy("probe") {}
    void Paint(CDC* dc) override {
        // A tile is painted with the viewport origin moved by minus its place in the window, so a
        // visual that covers the whole window records one entry per tile painted.
        origins.push_back(dc->GetViewportOrg());
        dummy::Paint(dc);
    }
    std::vector<CPoint> origins;
};

} // namespace

TEST_F(VisualWindow, TiledPaintsEqualOneWholePaint) {
    auto face = [](dummy* d, dummy::look l, COLORREF c) { d->face = l, d->colour = c; };
    dummy* back = w.add("back", CRect(0, 0, 330, 200));
    face(back, dummy::look::opaque, RGB(30, 40, 50));
    dummy* panel = w.add("panel", CRect(20, 15, 300, 180));
    face(panel, dummy::look::opaque, RGB(200, 180, 40));
    // glass and spot are blended over panel, and over crosses all three. A tile that painted in
    // another order, or without what lies below, would show wrong colours where they overlap.
    dummy* glass = panel->add("glass", CRect(30, 20, 250, 140));
    face(glass, dummy::look::blended, RGB(0, 0, 255));
    face(glass->add("spot", CRect(100, 60, 140, 100)), dummy::look::blended, RGB(255, 255, 255));
    dummy* over = w.add("over", CRect(120, 100, 260, 190));
    face(over, dummy::look::blended, RGB(255, 0, 0));
    over->BringToFront();
    back->SendToBack(); // the head paints last, on top
    auto* probe = new origin_probe;
    w.AdoptChild(probe, true);
    probe->SetRect(CRect(0, 0, 330, 200));
    probe->Open();
    qv::gui::pump();
    const CBitmap whole = qv::gui::snapshot(w.GetSafeHwnd());
    qv::gui::test::expect_golden(whole, "visual_tiles_whole");
    // A tile is 128 x 128: the width of 330 needs three of them (2 x 128 = 256 is too few) and the
    // height of 200 needs two.
    EXPECT_EQ(probe->origins.size(), 6u) << "3 x 2 tiles";

    // Spoil the window's pixels, repaint a part, and it is the whole paint
    // again: a clip not aligned to 4, and one across 3 x 2 tiles.
    for (CRect clip : {CRect(37, 23, 141, 99), CRect(5, 7, 301, 190)}) {
        {
            // The inner block releases the client DC before the repaint begins. Any pixel in the
            // clip that the repaint misses stays magenta and is counted below as a difference.
            CClientDC dc(&w);
            dc.FillSolidRect(CRect(0, 0, 330, 200), RGB(255, 0, 255));
        }
        // Dropping the earlier entries leaves the first tile of this clip at index 0, and after
        // the loop just the tiles of the second clip.
        probe->origins.clear();
        w.InvalidateRect(&clip, false);
        qv::gui::pump();
        ASSERT_FALSE(probe->origins.empty());
        // Clearing the two low bits rounds down to a multiple of 4: the clip at (37, 23) starts
        // its first tile at (36, 20) and gives the origin (-36, -20), the one at (5, 7) gives (-4,
        // -4).
        EXPECT_EQ(probe->origins[0], CPoint(-(clip.left & ~3), -(clip.top & ~3))) << "tiles start on multiples of 4";
        const CBitmap part = qv::gui::snapshot(w.GetSafeHwnd());
        int differ = 0;
        for (int y = clip.top; y < clip.bottom; ++y)
            for (int x = clip.left; x < clip.right; ++x) differ += part.GetPixel(x, y) != whole.GetPixel(x, y);
        EXPECT_EQ(differ, 0) << clip.left << "," << clip.top;
        // This pixel lies inside the first tile but outside the clip: for the first clip it is x =
        // 36, where the tile starts. It must stay magenta although the tile covers it.
        EXPECT_EQ(part.GetPixel(clip.left - 1, clip.top), qv::gui::pixel_from_colour(RGB(255, 0, 255)))
            << "nothing outside the clip";
    }
    // Measured from the aligned start, the clip spans 301 - 4 = 297 by 190 - 4 = 186 pixels, again
    // three tiles by two.
    EXPECT_EQ(probe->origins.size(), 6u) << "the second clip spans 3 x 2 tiles";
}

TEST_F(VisualWindow, TheLastWindowFreesTheTileAndTheNextMakesIt) {
    EXPECT_EQ(CWndOb::LivingCount(), 1);
    CBitmap* tile = CWndOb::SharedTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetSize(), CSize(128, 128));
    EXPECT_TRUE(tile->IsBottomUp());
    {
        // second is constructed but never created as a window, so the count follows the living
        // objects and not the windows on the display.
        root_window second;
        EXPECT_EQ(CWndOb::LivingCount(), 2);
        EXPECT_EQ(CWndOb::SharedTile(), tile) << "one tile for every window";
    }
    // This destroys the last living object, and the tile with it; the pointer in tile dangles from
    // here on.
    own.reset();
    EXPECT_EQ(CWndOb::LivingCount(), 0);
    EXPECT_EQ(CWndOb::SharedTile(), nullptr);
    // Construction alone is enough to make the tile again; no window is created for next.
    root_window next;
    EXPECT_NE(CWndOb::SharedTile(), nullptr);
    EXPECT_EQ(CWndOb::LivingCount(), 1);
}

// The limit is exclusive: 199 ms after the first click the second press is a double click, at 200
// ms it is a plain one. The third case is well within the time but lands on b, so it counts as a
// first click there.
TEST_F(VisualWindow, DoubleClicksNeedTheSameObjectWithin200Ms) {
    dummy* a = w.add("a", CRect(10, 10, 50, 50), &log);
    w.add("b", CRect(60, 10, 100, 50), &log);
    struct {
        uint32_t gap;
        CPoint second;
        event_log expected; // a press is logged before the base decides
    } cases[] = {
        {199, at(20, 20), {"a down 10,10", "a double 10,10", "a up 10,10"}},
        {200, at(20, 20), {"a down 10,10", "a up 10,10"}},
        {100, at(70, 20), {"b down 10,10", "b up 10,10"}},
    };
    for (auto& c : cases) {
        // A full second separates the cases, so the first click of one cannot pair with the last
        // click of the case before.
        hl->advance(1000);
        hl->click(at(20, 20));
        // The first click only prepares the pair, so its events are dropped. The expected points
        // are local: (20, 20) less a's corner (10, 10) is 10,10, and (70, 20) less b's corner (60,
        // 10) is the same.
        log.clear();
        hl->advance(c.gap);
        hl->click(c.second);
        EXPECT_EQ(log, c.expected) << c.gap;
    }
    EXPECT_EQ(w.GetFocusHolder(), &w) << "no object on the way takes the focus: the root does";
    a->SetFlags(VF_ACCEPTS_FOCUS, true);
    hl->advance(1000);
    hl->click(at(20, 20));
    EXPECT_EQ(w.GetFocusHolder(), a);
}

// The root window receives the keys and hands them to the visual that holds the focus. Tab is
// handled on the way and moves the focus along the tab order.
TEST_F(VisualWindow, KeysGoToTheFocusHolderAndTabMovesIt) {
    dummy* a = w.add("a", CRect(10, 10, 50, 50), &log);
    dummy* b = w.add("b", CRect(60, 10, 100, 50), &log);
    a->SetTabOrder(0), b->SetTabOrder(1);
    a->SetFocus();
    hl->key_press('K', 'k');
    EXPECT_EQ(log, (event_log{"a key 75"}));
    hl->key_press(VK_TAB, '\t');
    EXPECT_EQ(w.GetFocusHolder(), b);
    hl->key_press(VK_TAB, '\t');
    EXPECT_EQ(w.GetFocusHolder(), a) << "wraps";
    // Shift stays down around the Tab press, so the focus moves from a backwards past the start of
    // the order to b.
    hl->key_down(VK_SHIFT);
    hl->key_press(VK_TAB, '\t');
    hl->key_up(VK_SHIFT);
    EXPECT_EQ(w.GetFocusHolder(), b);
    // A key target takes the keys of every other object.
    log.clear();
    w.SetKeyTarget(a);
    hl->key_press('K', 'k');
    // The focus is still on b, so b sees the key first and the key target a gets it after that.
    // The log holds the code 75 of 'K', not the character.
    EXPECT_EQ(log, (event_log{"b key 75", "a key 75"}));
}

TEST_F(VisualWindow, TheCaptureHolderGetsMovesAndTheRelease) {
    dummy* a = w.add("a", CRect(10, 10, 50, 50), &log);
    a->log_moves = true;
    hl->move_to(at(20, 20));
    // The capture exists twice, as a visual inside the window and as the window on the display.
    // Both have to be set here and both have to be gone after the release.
    a->SetCapture();
    EXPECT_EQ(qv::gui::capture_window(), w.GetSafeHwnd());
    log.clear();
    hl->move_to(at(200, 100));
    hl->press();
    hl->release();
    // The point (200, 100) is far outside a and is still reported relative to it: 200 - 10 and 100
    // - 10. The press leaves no entry; the release does, and it ends the capture.
    EXPECT_EQ(log, (event_log{"a move 190,90", "a up 190,90"}));
    EXPECT_EQ(a->GetCapture(), nullptr);
    EXPECT_EQ(qv::gui::capture_window(), 0u);

    a->SetCapture();
    log.clear();
    hl->lose_capture();
    // When the display takes the capture away, the holder still gets a release, so it can end a
    // drag. The point is then 0,0 and not the mouse position.
    EXPECT_EQ(log, (event_log{"a up 0,0"}));
    EXPECT_EQ(a->GetCapture(), nullptr);
}

TEST_F(VisualWindow, MovingAWindowlessParentRepaintsTheUnionAndMovesChildWindows) {
    dummy* panel = w.add("panel", CRect(10, 10, 100, 100));
    auto* inner = new root_window;
    // inner must have its parent before GetRectInWindow is asked, because the panel's offset is
    // part of the answer: 10 + 5 puts it at (15, 15). Its window is created directly in w, since
    // the panel has none.
    panel->AdoptChild(inner, false);
    inner->SetRect(CRect(5, 5, 25, 25));
    ASSERT_TRUE(inner->CreateIn(&w, inner->GetRectInWindow()));
    inner->Open();
    EXPECT_EQ(qv::gui::window_screen_rect(inner->GetSafeHwnd()), CRect(at(15, 15), CSize(20, 20)));
    qv::gui::pump();
    CRect pending;
    // Nothing may be pending here, or the rectangle read after the move would contain more than
    // the move caused.
    ASSERT_FALSE(w.GetUpdateRect(&pending));

    panel->SetRect(CRect(30, 10, 120, 100));
    ASSERT_TRUE(w.GetUpdateRect(&pending));
    // The old place covers x from 10 to 100 and the new one 30 to 120, so one update from 10 to
    // 120 both erases and redraws. inner's window follows by the same 20 pixels.
    EXPECT_EQ(pending, CRect(10, 10, 120, 100));
    EXPECT_EQ(qv::gui::window_screen_rect(inner->GetSafeHwnd()), CRect(at(35, 15), CSize(20, 20)));
    // A window's own move is in its parent's coordinates.
    inner->SetRect(CRect(0, 40, 10, 50));
    // The panel now sits at (30, 10), so the child's (0, 40) becomes (30, 50) in the window.
    EXPECT_EQ(qv::gui::window_screen_rect(inner->GetSafeHwnd()), CRect(at(30, 50), CSize(10, 10)));
}

TEST_F(VisualWindow, ContextMenuCommandsReachTheTargetOrNothing) {
    shown_doc module;
    module.log = &log;
    dummy* v = w.add("v", CRect(10, 10, 60, 60), &log, &module);
    hl->click(at(30, 30), 2);
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, CMD_OPEN_PROPERTIES));
    // The visual gets the command before its document does. The point is where the menu was
    // opened, relative to v: 30 - 10 = 20 on both axes.
    EXPECT_EQ(log, (event_log{"v command 34916 at 20,20", "doc command 34916"})) << "with the menu's point";

    // The target goes while its menu is open: the command goes nowhere.
    hl->advance(1000);
    hl->click(at(30, 30), 2);
    log.clear();
    w.DeleteChild(v);
    // The menu outlives its target, so the entry can still be chosen; the log then shows no
    // command at all, neither from v nor from the document.
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, CMD_OPEN_PROPERTIES));
    EXPECT_EQ(log, (event_log{"v deleted"}));
}

TEST_F(VisualWindow, ListMenusShowTheEntriesThemselvesUpTo200) {
    dummy* v = w.add("v", CRect(10, 10, 60, 60), &log);
    fake_parameter gaps(DT_ENUM, "5", "A=5,B=9");
    // The command reports this stored point relative to v, (20, 20) less (10, 10), and not the
    // place of the menu entry that was chosen.
    w.SetDragPoint(CPoint(20, 20));
    v->ShowListMenu(at(20, 20).x, at(20, 20).y, &gaps);
    CRect r;
    // Command numbers count entries from 34927 and ignore their values: A=5 is 34927 and B=9 is
    // 34928. The values missing between 5 and 9 take no numbers.
    EXPECT_TRUE(qv::gui::open_menu_item_rect(34927, r));
    EXPECT_TRUE(qv::gui::open_menu_item_rect(34928, r));
    EXPECT_FALSE(qv::gui::open_menu_item_rect(34929, r));
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34928));
    EXPECT_EQ(log, (event_log{"v command 34928 at 10,10"}));

    fake_parameter range(DT_ENUM, "0", "range 0,1000");
    v->ShowListMenu(at(20, 20).x, at(20, 20).y, &range);
    // The range has 1001 values, but the menu stops after 200 entries, so index 199 is the last
    // that exists.
    EXPECT_TRUE(qv::gui::open_menu_item_rect(34927 + 199, r));
    EXPECT_FALSE(qv::gui::open_menu_item_rect(34927 + 200, r));
    hl->key_press(VK_ESCAPE);
}

TEST_F(VisualWindow, ToolTipsShowTheTextOfObjectsWithTheFlag) {
    dummy* a = w.add("a", CRect(10, 10, 50, 50), &log);
    a->SetFlags(VF_TOOL_TIP, true);
    a->tip = "Cutoff";
    dummy* b = w.add("b", CRect(60, 10, 100, 50), &log);
    b->tip = "Never shown";

    TOOLINFO info;
    // The address of the visual serves as the tool's identity, so moving to another visual gives
    // another tool; -1 means no tool at this point.
    EXPECT_EQ(w.ToolHitTest(CPoint(20, 20), &info), INT_PTR(a));
    EXPECT_EQ(info.rect, CRect(10, 10, 50, 50));
    EXPECT_EQ(info.hwnd, w.GetSafeHwnd());
    EXPECT_EQ(info.uId, UINT_PTR(-2));
    // The text is not stored in the tool but asked for when the tip shows, which OnToolTipNeedText
    // answers.
    EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACK);
    EXPECT_EQ(w.ToolHitTest(CPoint(70, 20), &info), -1);

    hl->move_to(at(20, 20));
    hl->advance(600);
    ASSERT_NE(qv::gui::layer_tool_tip(), nullptr);
    EXPECT_EQ(qv::gui::layer_tool_tip()->shown_text(), "Cutoff");
    EXPECT_EQ(qv::gui::layer_tool_tip()->GetMaxTipWidth(), 128);

    // Asked over an object without the flag: the empty text.
    hl->move_to(at(70, 20));
    NMTTDISPINFO need;
    need.hdr.hwndFrom = qv::gui::layer_tool_tip()->GetSafeHwnd();
    // The request carries no point: the answer depends on where the mouse is now, which is why it
    // is moved first. need.lpszText is set even for the empty text.
    ASSERT_TRUE(w.OnToolTipNeedText(&need));
    EXPECT_STREQ(need.lpszText, "");
    hl->move_to(at(500, 20));
    EXPECT_FALSE(w.OnToolTipNeedText(&need)) << "outside the window";
}

TEST_F(VisualWindow, AVisualDeletedInsideItsOwnHandlerGoesAfterIt) {
    // The module is on the heap without an owner here, because the press handler of v deletes it
    // and v goes with it.
    auto* module = new shown_doc;
    dummy* v = w.add("v", CRect(10, 10, 60, 60), &log, module);
    module->AddListener(v);
    v->delete_doc_on_press = true;
    v->doc_to_delete = module;
    hl->click(at(30, 30));
    // The entry written after the deletion shows that v stays alive until its handler returns. The
    // release that ends the click no longer finds it, so there is no "up", and v must not be
    // touched here.
    EXPECT_EQ(log, (event_log{"v down 20,20", "v still here", "v deleted"}));
}

TEST_F(VisualWindow, AWindowlessObjectTakesTheKeysBackFromAChildWindow) {
    auto* inner = new root_window;
    w.AdoptChild(inner, false);
    inner->SetRect(CRect(100, 10, 150, 40));
    ASSERT_TRUE(inner->CreateIn(&w, inner->GetRectInWindow()));
    inner->Open();
    dummy* a = w.add("a", CRect(10, 10, 50, 50), &log);
    static_cast<CVisualOb*>(inner)->SetFocus(); // the window part has a SetFocus too
    EXPECT_EQ(qv::gui::focus_window(), inner->GetSafeHwnd());
    a->SetFocus();
    EXPECT_EQ(w.GetFocusHolder(), a);
    // a has no window of its own, so the root window has to take the focus back from inner; the
    // keys would otherwise keep going to the child window.
    EXPECT_EQ(qv::gui::focus_window(), w.GetSafeHwnd());
}
