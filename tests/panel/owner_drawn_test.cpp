// Widgets of objects that draw their own face: their size, the events
// they forward, repainting on code 28, and owners or sources that go first.
#include "document/hasOwnerDrawn.h"
#include "document/document_visuals.h"
#include "framework/gui/CDC.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel/CMyOwnerDrawn2.h"
#include "panel/panel_visuals.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/visual_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace visual_test;

namespace {

// Turns a point into text such as "5,6", so that forwarded events can be compared as plain
// strings.
std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// A document object drawing its face, logging what its widgets forward.
struct drawn_doc : shown_doc, hasOwnerDrawn {
    // Without a source the object is its own notifier. With one, its widgets listen there instead,
    // which lets two owners share a notifier or a notifier go before its owner.
    drawn_doc(bool windowed, event_log* log_, Notifier* source = nullptr)
        : hasOwnerDrawn(source ? source : this, windowed) {
        // The log is a member of a base class, so it is set here and not in the initialiser list.
        log = log_;
    }
    void note(const std::string& s) {
        if (log) log->push_back(s);
    }
    void OnLButtonDown(CVisualOb*, unsigned, int x, int y) override { note("down " + at(x, y)); }
    void OnLButtonUp(CVisualOb*, unsigned, int x, int y) override { note("up " + at(x, y)); }
    void OnMouseMove(CVisualOb*, unsigned, int x, int y) override { note("move " + at(x, y)); }
    void OnKeyDown(CVisualOb*, unsigned key, unsigned, unsigned) override { note("key " + std::to_string(key)); }
    // The count shows whether a repaint took place, and the plain green fill can be recognised in
    // a snapshot.
    void Paint(CVisualOb* w, CDC* dc) override {
        ++paints;
        dc->FillSolidRect(w->GetClientRect(), RGB(0, 120, 0));
    }
    void OnWidgetOpened(CVisualOb*) override { note("opened"); }
    void OnWidgetClosed(CVisualOb*) override { note("closed"); }
    // A width of zero means no size was chosen, and the base class answers with its default, 100 x
    // 100 in the size test.
    CSize GetSize() override { return size.cx ? size : hasOwnerDrawn::GetSize(); }
    // Starts out as kind 0, so the object does not show in a panel view until a test sets shows_in
    // to VIEW_PANEL.
    bool ShowsInView(int kind) override { return kind == shows_in; }
    CSize size;
    int shows_in = 0;
    int paints = 0;
};

// A parent of the panel kind without a window, enough for asking a widget its size.
struct kind_root : dummy {
    kind_root() : dummy("root") {}
    int GetViewKind() override { return VIEW_PANEL; }
};

class OwnerDrawnWindow : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        install_panel_visuals();
        // The window's corner is at screen point (100, 100), hence the 100 added to each mouse
        // position further down.
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(100, 100, 400, 300), WS_POPUP | WS_VISIBLE));
        w.Open();
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // A widget of the owner in a focus-taking holder at (x, 10) of the window.
    CVisualOb* widget_in_window(drawn_doc& owner, int x, dummy** holder_out = nullptr) {
        // The holder writes to the same log as the owner, so a test can tell which of them
        // received a press.
        dummy* holder = w.add("holder", CRect(x, 10, x + 120, 130), &log);
        holder->SetFlags(VF_ACCEPTS_FOCUS, true);
        if (holder_out) *holder_out = holder;
        CVisualOb* widget = owner.CreateWidget(holder);
        widget->Open();
        // Lets the first paint happen now, so that paint counts read afterwards start from a
        // settled state.
        qv::gui::pump();
        return widget;
    }
    root_window w;
    event_log log;
};

} // namespace

TEST(OwnerDrawnSize, TheOwnersSizeOrOneByOneWhereItDoesNotShow) {
    install_panel_visuals();
    for (bool windowed : {false, true}) {
        // Declared before the parents, so it is destroyed after them and their widgets never
        // outlast it within a round.
        drawn_doc owner(windowed, nullptr);
        kind_root plain;
        CVisualOb* widget = owner.CreateWidget(&plain);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->AsWndOb() != nullptr, windowed);
        EXPECT_EQ(widget->GetRect(), CRect(0, 0, 100, 100));
        EXPECT_EQ(widget->GetPreferredSize(), CSize(100, 100)) << "the default size";
        EXPECT_EQ(widget->GetFlags() & 0x2810u, 0x2810u);
        EXPECT_TRUE(owner.HasListener(widget));

        kind_root asks;
        // Only a parent with this flag makes the widget ask whether its owner shows in that view;
        // under the plain parent the same owner gave its full size.
        asks.SetFlags(VF_KEEPS_OWN_SIZE, true);
        CVisualOb* asking = owner.CreateWidget(&asks);
        EXPECT_EQ(asking->GetPreferredSize(), CSize(1, 1)) << "not shown in the parent's view";
        owner.shows_in = VIEW_PANEL;
        owner.size = CSize(60, 40);
        // The widget was made before the owner's size and view changed, so the answer has to be
        // fetched from the owner on each call.
        EXPECT_EQ(asking->GetPreferredSize(), CSize(60, 40));
    }
    drawn_doc sized(false, nullptr);
    sized.size = CSize(60, 40);
    sized.rects[VIEW_PANEL] = CRect(7, 9, 8, 10);
    sized.rects[VIEW_STRUCTURE] = CRect(1, 2, 3, 4);
    // The corner of each rect stays and only its size is replaced. 60 x 40 becomes 60 x 56 with a
    // strip of 16, so (7, 9) ends at (67, 65) and (1, 2) at (61, 58).
    sized.SizeDocOb(&sized);
    EXPECT_EQ(sized.rects[VIEW_PANEL], CRect(7, 9, 67, 65)) << "with the title strip";
    EXPECT_EQ(sized.rects[VIEW_STRUCTURE], CRect(1, 2, 61, 58));
}

TEST_F(OwnerDrawnWindow, CodeTwentyEightRepaintsEveryWidgetWindowedOrNot) {
    drawn_doc owner(false, nullptr);
    drawn_doc windowed(true, nullptr, &owner); // both listen to one notifier
    // The holders are 120 wide and start at 10 and 150, so the widgets do not overlap and neither
    // hides the other's painting.
    widget_in_window(owner, 10);
    CVisualOb* window_widget = widget_in_window(windowed, 150);
    ASSERT_NE(window_widget->AsWndOb()->GetWnd()->GetSafeHwnd(), 0u);
    EXPECT_EQ(window_widget->AsWndOb()->GetWnd()->GetDlgCtrlID(), int(CMyOwnerDrawn::control_id));
    EXPECT_EQ(qv::gui::window_screen_rect(window_widget->AsWndOb()->GetWnd()->GetSafeHwnd()),
              CRect(250, 110, 350, 210));
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    // The windowless widget covers (10, 10) to (110, 110) of the window, so this pixel is inside
    // it and must have the owner's green.
    EXPECT_EQ(shot.GetPixel(60, 60), qv::gui::pixel_from_colour(RGB(0, 120, 0)));
    const int before = owner.paints, before_windowed = windowed.paints;
    ASSERT_GT(before, 0);
    ASSERT_GT(before_windowed, 0);
    // A pump with nothing changed proves that the paints counted later come from the notice.
    qv::gui::pump();
    EXPECT_EQ(owner.paints, before) << "nothing repaints unasked";
    // Sent by the first owner only. The second has that owner as its source, so its widget must
    // repaint too.
    owner.Notify(NOTIFY_CONTENTS_CHANGED);
    qv::gui::pump();
    EXPECT_GT(owner.paints, before);
    EXPECT_GT(windowed.paints, before_windowed);
}

TEST_F(OwnerDrawnWindow, MovesReachTheOwnerAloneAndPressesAlsoActivate) {
    for (bool windowed : {false, true}) {
        drawn_doc owner(windowed, &log);
        const int x = windowed ? 150 : 10;
        dummy* holder = nullptr;
        CVisualOb* widget = widget_in_window(owner, x, &holder);
        // A selected, movable sibling the base drag code would move.
        shown_doc selected;
        selected.SetSelected(true, false);
        auto* sibling = new dummy("sibling", nullptr, &selected);
        sibling->SetFlags(VF_DRAG_MOVABLE, true);
        holder->AdoptChild(sibling, false);
        sibling->SetRect(CRect(110, 110, 115, 115));
        log.clear();
        // Capture, a drag point and a selected movable sibling are together what base dragging
        // would work with, so a widget passing the move on to its base would shift the sibling.
        widget->SetCapture();
        widget->SetDragPoint(CPoint(0, 0));
        // Screen position less the window's 100 and the holder's (x, 10) leaves (30, 20), the
        // widget's own coordinates, which is what the owner is given.
        hl->move_to(CPoint(100 + x + 30, 100 + 10 + 20));
        EXPECT_EQ(log, (event_log{"move 30,20"})) << windowed;
        EXPECT_EQ(sibling->GetRect(), CRect(110, 110, 115, 115)) << "no base dragging";
        widget->ReleaseCapture();

        log.clear();
        hl->advance(1000);
        hl->click(CPoint(100 + x + 5, 100 + 10 + 6));
        EXPECT_EQ(std::count(log.begin(), log.end(), "down 5,6"), 1) << windowed;
        // The press must stop at the owner; the holder gets the focus from it but no button event.
        EXPECT_EQ(std::count(log.begin(), log.end(), "holder down 5,6"), 0) << windowed;
        EXPECT_EQ(w.GetFocusHolder(), holder) << "the press activated the widget";
        static_cast<CWnd&>(w).SetFocus();
        holder->SetFocus();
        log.clear();
        hl->key_press('Q');
        // The focus holder is the holder: keys reach the owner through a
        // key target.
        w.SetKeyTarget(widget);
        // 'K' has key code 75, the number looked for in the log.
        hl->key_press('K');
        // Cleared before the holder and its widget are deleted, so the window does not keep a key
        // target that is gone.
        w.SetKeyTarget(nullptr);
        EXPECT_EQ(std::count(log.begin(), log.end(), "key 75"), 1) << windowed;
        // The sibling shows an object local to this round, so it is taken out and deleted before
        // that object ends.
        holder->RemoveChild(sibling);
        delete sibling;
        log.clear();
        w.DeleteChild(holder);
        // Being first in the cleared log shows that the owner hears of the closing before the
        // holder writes anything.
        EXPECT_EQ(log.front(), "closed");
    }
}

TEST_F(OwnerDrawnWindow, AnOwnerOrSourceGoingFirstLeavesTheWidgetInert) {
    for (bool windowed : {false, true}) {
        auto owner = std::make_unique<drawn_doc>(windowed, &log);
        CVisualOb* widget = widget_in_window(*owner, windowed ? 150 : 10);
        EXPECT_EQ(owner->WidgetCount(), 1);
        owner.reset(); // its widget is open
        // No result is checked from here to the reopening: painting, a press, a move, closing and
        // opening must simply run through without reaching the deleted owner.
        static_cast<CWnd&>(w).Invalidate(false);
        qv::gui::pump();
        hl->click(CPoint(100 + (windowed ? 150 : 10) + 5, 120));
        hl->move_to(CPoint(100 + (windowed ? 150 : 10) + 8, 125));
        widget->Close();
        widget->Open();
    }
    // The other way round: the owner stays alive and its separate notifier goes, which has to cut
    // the tie just as well.
    auto source = std::make_unique<Notifier2>();
    drawn_doc owner(false, &log, source.get());
    widget_in_window(owner, 10);
    source.reset(); // code 8: the widget forgets its owner
    EXPECT_EQ(owner.WidgetCount(), 0);
    const int painted = owner.paints;
    static_cast<CWnd&>(w).Invalidate(false);
    qv::gui::pump();
    // The owner still exists and could paint, so an unchanged count shows that the widget no
    // longer calls it.
    EXPECT_EQ(owner.paints, painted);
}
