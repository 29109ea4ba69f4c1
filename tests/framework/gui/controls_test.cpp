/*
 * Drives controls with simulated mouse, keyboard and clock, then checks both their state and the
 * notices their parent logged. The fixtures build on one another: gui_test supplies hl, controls
 * adds a host window, and combo adds a drop-down list of five items. Several tests clear the log
 * between phases, so that the next comparison covers only what came after. Pointer targets are
 * screen coordinates, which is why client rectangles are converted before use.
 */
#include "framework/gui/CButton.h"
#include "framework/gui/CComboBox.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/CSliderCtrl.h"
#include "framework/gui/CSpinButtonCtrl.h"
#include "framework/gui/window_manager.h"
#include "controls_fixture.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::control_host;
using qv::gui::test::gui_test;
using log_t = std::vector<std::string>;

namespace {

struct controls : gui_test {
    control_host host;
    void SetUp() override {
        gui_test::SetUp();
        ASSERT_TRUE(host.make());
        // Clicks and keys move the focus, and its notices would upset the exact log comparisons.
        host.quiet_codes = {EN_SETFOCUS, EN_KILLFOCUS, CBN_SETFOCUS, CBN_KILLFOCUS};
    }
    CPoint centre_on_screen(CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        return r.CenterPoint();
    }
};

std::string cmd(int id, UINT code) { return "command " + std::to_string(id) + " " + std::to_string(code); }

} // namespace

TEST_F(controls, PushButtonClicksOnReleaseOverItAndOnTheSpaceBar) {
    CButton b;
    ASSERT_TRUE(b.Create("OK", WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 90, 34), &host, 5));
    CPoint c = centre_on_screen(b);
    hl->click(c);
    EXPECT_EQ(host.log, (log_t{cmd(5, BN_CLICKED)}));
    // Pressed, then let go elsewhere: no click.
    hl->drag(c, c + CPoint(200, 0));
    EXPECT_EQ(host.log.size(), 1u);
    EXPECT_EQ(CWnd::GetFocus(), &b);
    hl->key_down(VK_SPACE);
    // The key going down only pushes the button; the click is sent when it comes up, so the repeat
    // adds none.
    EXPECT_TRUE(b.GetState() & BST_PUSHED);
    hl->key_down(VK_SPACE, 1, true); // held: still one click
    hl->key_up(VK_SPACE);
    // One click from the mouse and one from the space bar; the drag gave none.
    EXPECT_EQ(host.count(cmd(5, BN_CLICKED)), 2);
    b.EnableWindow(false);
    hl->click(c);
    EXPECT_EQ(host.count(cmd(5, BN_CLICKED)), 2);
}

namespace {
struct combo : controls {
    CComboBox box;
    void SetUp() override {
        controls::SetUp();
        // 100 pixels below the field hold the list, as a panel makes it.
        ASSERT_TRUE(box.Create(WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(10, 10, 130, 10 + 122),
                               &host, 33));
        for (int i = 0; i < 5; ++i) {
            int at = box.AddString(CString::Formatted("Item %d", i));
            // The data differs from the index (item 2 holds 30), so a test can tell which item
            // sits in a row after a deletion.
            box.SetItemData(at, uintptr_t(10 * (i + 1)));
        }
    }
};
} // namespace

TEST_F(combo, KeysChooseWithItemDataAndTellOnlyUserChanges) {
    CRect r;
    box.GetWindowRect(&r);
    EXPECT_EQ(r.Height(), box.GetItemHeight() + 6); // the field alone
    // The height given to Create is shared out: what the field doesn't use is left for the list.
    EXPECT_EQ(box.dropped_height(), 122 - r.Height());
    box.SetCurSel(0);
    // A selection set by the program sends no notice; only the user's own changes do.
    EXPECT_TRUE(host.log.empty());
    box.SetFocus();
    hl->key_press(VK_DOWN);
    hl->key_press(VK_DOWN);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 30u);
    hl->key_press(VK_END);
    hl->key_press(VK_END); // no change, no notice
    hl->key_press(VK_UP);
    EXPECT_EQ(box.GetCurSel(), 3);
    // Four changes: 0 to 1, 1 to 2, 2 to 4 and 4 to 3. The second End stays on 4 and isn't
    // counted.
    EXPECT_EQ(host.count(cmd(33, CBN_SELCHANGE)), 4);
    CString t;
    box.GetWindowText(t);
    EXPECT_EQ(t, "Item 3");
    hl->type("i"); // the next item that begins so
    EXPECT_EQ(box.GetCurSel(), 4);

    // An index past the end fails and also clears the selection, so the old choice is not kept.
    EXPECT_EQ(box.SetCurSel(9), CB_ERR);
    EXPECT_EQ(box.GetCurSel(), -1);
    EXPECT_EQ(box.GetItemData(-1), uintptr_t(CB_ERR));
    // A start of -1 searches from the first item, and case is ignored.
    EXPECT_EQ(box.FindStringExact(-1, "item 2"), 2);
    // Returns how many items are left. Those behind it move up, so row 2 now holds the old item 3
    // with its 40.
    EXPECT_EQ(box.DeleteString(2), 4);
    EXPECT_EQ(box.GetItemData(2), 40u);
}

TEST_F(combo, TheMouseChoosesInTheDroppedListAndEscapeKeepsTheChoice) {
    box.SetCurSel(1);
    hl->click(centre_on_screen(box));
    ASSERT_TRUE(box.GetDroppedState());
    CRect list;
    box.GetDroppedControlRect(&list);
    CRect field;
    box.GetWindowRect(&field);
    EXPECT_EQ(list.top, field.bottom);
    EXPECT_EQ(list.Height(), 5 * box.GetItemHeight() + 2); // all five fit in 100 pixels
    // The middle of the third row: one pixel of border, two whole rows and half of the next.
    CPoint third(list.left + 20, list.top + 1 + box.GetItemHeight() * 2 + box.GetItemHeight() / 2);
    hl->move_to(third);
    hl->click(third);
    EXPECT_FALSE(box.GetDroppedState());
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.GetItemData(2), 30u);
    // The list closes before the choice is announced, so a parent handling CBN_SELCHANGE is told
    // of the closing first.
    EXPECT_EQ(host.log, (log_t{cmd(33, CBN_DROPDOWN), cmd(33, CBN_CLOSEUP), cmd(33, CBN_SELENDOK), cmd(33, CBN_SELCHANGE)}));

    host.log.clear();
    box.ShowDropDown();
    // Moving in the open list sends no CBN_SELCHANGE, and Escape brings back item 2.
    hl->key_press(VK_DOWN);
    hl->key_press(VK_ESCAPE);
    EXPECT_FALSE(box.GetDroppedState());
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(host.count(cmd(33, CBN_SELCHANGE)), 0);
    EXPECT_EQ(host.count(cmd(33, CBN_SELENDCANCEL)), 1);
    // Keys in the open list, Enter chooses; a click outside closes it.
    box.ShowDropDown();
    hl->key_press(VK_DOWN);
    hl->key_press(VK_RETURN);
    EXPECT_EQ(box.GetCurSel(), 3);
    box.ShowDropDown();
    hl->click({400, 300});
    EXPECT_FALSE(box.GetDroppedState());
    EXPECT_EQ(box.GetCurSel(), 3);
}

TEST_F(combo, ALongListScrollsAndGoesWithItsBox) {
    for (int i = 5; i < 40; ++i) box.AddString(CString::Formatted("Item %d", i));
    box.SetCurSel(30);
    box.ShowDropDown();
    CRect list;
    box.GetDroppedControlRect(&list);
    // The division rounds down, so the list shows whole rows only; the 2 is its border at top and
    // bottom.
    int rows = (box.dropped_height() - 2) / box.GetItemHeight();
    EXPECT_EQ(list.Height(), rows * box.GetItemHeight() + 2);
    // The chosen item shows: it is the last row.
    hl->key_press(VK_RETURN);
    EXPECT_EQ(box.GetCurSel(), 30);
    box.ShowDropDown();
    // The open list is a root window of its own, at the front. Its handle is kept to prove that it
    // goes when the box is destroyed.
    HWND dropped = qv::gui::root_windows().front();
    box.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandle(dropped), nullptr);
    // With box and list gone, a further key must find nothing stale to act on.
    hl->key_press(VK_RETURN);
}

TEST_F(controls, TrackBarFollowsTheThumbAndTheKeys) {
    CSliderCtrl s;
    ASSERT_TRUE(s.Create(WS_VISIBLE | WS_CLIPSIBLINGS | TBS_VERT | TBS_AUTOTICKS, CRect(10, 10, 40, 127), &host, 33)); // a track of 100 pixels
    s.SetTicFreq(10);
    s.SetRange(100, 0); // swapped
    EXPECT_EQ(s.GetRangeMin(), 0);
    EXPECT_EQ(s.GetRangeMax(), 100);
    // One tic every 10 from 0 to 100, both ends included: 11.
    EXPECT_EQ(s.GetNumTics(), 11);
    s.SetPos(150);
    EXPECT_EQ(s.GetPos(), 100);
    s.SetPos(0);

    // The thumb dragged a quarter of the way down.
    CRect thumb, channel;
    s.GetThumbRect(&thumb);
    s.ClientToScreen(&thumb);
    CPoint from = thumb.CenterPoint();
    CRect client;
    s.GetClientRect(&client);
    // The client height of 117 less 16 and 1 leaves 100 pixels for a range of 100, so a drag of 25
    // pixels gives position 25.
    int span = client.Height() - 2 * 8 - 1;
    hl->drag(from, from + CPoint(0, span / 4), 5);
    EXPECT_EQ(s.GetPos(), 25);
    ASSERT_GE(host.log.size(), 3u);
    EXPECT_EQ(host.log[0].rfind("vscroll 5 ", 0), 0u) << host.log[0]; // TB_THUMBTRACK
    // Letting go sends the final position with code 4, then code 8 to end the scroll.
    EXPECT_EQ(host.log[host.log.size() - 2], "vscroll 4 25");
    EXPECT_EQ(host.log.back(), "vscroll 8 0");
    EXPECT_EQ(CWnd::GetFocus(), &s);

    host.log.clear();
    for (UINT k : {VK_DOWN, VK_NEXT, VK_UP, VK_END, VK_HOME}) hl->key_press(k);
    // Each key sends its own code and then 8. The position is 0 in all of them, since only the
    // thumb codes carry one.
    EXPECT_EQ(host.log, (log_t{"vscroll 1 0", "vscroll 8 0", "vscroll 3 0", "vscroll 8 0", "vscroll 0 0",
                               "vscroll 8 0", "vscroll 7 0", "vscroll 8 0", "vscroll 6 0", "vscroll 8 0"}));
    hl->key_press(VK_DOWN);
    hl->key_press(VK_NEXT);
    // Home left the thumb at 0; Down adds 1 and Page Down 20.
    EXPECT_EQ(s.GetPos(), 21);

    // A press below the thumb pages down, again while held, up to the pointer.
    host.log.clear();
    s.GetThumbRect(&thumb);
    s.ClientToScreen(&thumb);
    CPoint below(thumb.CenterPoint().x, thumb.bottom + span / 2);
    hl->move_to(below);
    hl->press();
    EXPECT_EQ(s.GetPos(), 41);
    hl->advance(400);
    hl->advance(100);
    hl->advance(100);
    hl->release();
    EXPECT_GT(s.GetPos(), 41);
    // The pointer is 50 pixels, so about 50 positions, below the thumb's lower edge; the 25 leaves
    // room for a last page of 20.
    EXPECT_LE(s.GetPos(), 21 + 50 + 25);
    EXPECT_EQ(host.log.back(), "vscroll 8 0");
}

TEST_F(controls, UpDownWritesItsBuddyAsAPlainNumber) {
    CEdit buddy;
    CSpinButtonCtrl spin;
    ASSERT_TRUE(buddy.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(10, 10, 70, 30), &host, 1));
    ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(70, 10, 86, 30), &host, 1023));
    spin.SetBuddy(&buddy);
    spin.SetRange32(5000, -5); // swapped
    int lo = 0, hi = 0;
    spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5000);
    spin.SetPos32(999);
    CString t;
    buddy.GetWindowText(t);
    EXPECT_EQ(t, "999");

    host.log.clear();
    CRect r;
    spin.GetWindowRect(&r);
    hl->click(CPoint(r.CenterPoint().x, r.top + 3)); // the up button
    buddy.GetWindowText(t);
    // The step from 999 to 1000 is where a thousands separator would first appear; the text must
    // have none.
    EXPECT_EQ(t, "1000");
    EXPECT_EQ(spin.GetPos32(), 1000);
    // The parent is asked first, then the buddy's text changes, then the scroll codes report the
    // new position.
    EXPECT_EQ(host.log, (log_t{"notify 1023 " + std::to_string(int(UDN_DELTAPOS)), cmd(1, EN_CHANGE),
                               "vscroll 4 1000", "vscroll 8 1000"}));

    // Held, it repeats on the layer's clock.
    hl->move_to(CPoint(r.CenterPoint().x, r.bottom - 3));
    hl->press();
    hl->advance(400);
    hl->advance(50);
    hl->release();
    // Three steps down from 1000: the press itself and the repeats brought by the two advances.
    EXPECT_EQ(spin.GetPos32(), 997);

    // The buddy's arrow keys step; a typed number counts from there.
    buddy.SetFocus();
    buddy.SetWindowText("42");
    hl->key_press(VK_UP);
    buddy.GetWindowText(t);
    EXPECT_EQ(t, "43");
    // Refused by the parent: nothing moves.
    host.refuse_delta = true;
    hl->key_press(VK_UP);
    EXPECT_EQ(spin.GetPos32(), 43);
    host.refuse_delta = false;
    spin.SetPos32(-100);
    // A position set from code is held to the range, here at its lower bound.
    EXPECT_EQ(spin.GetPos32(), -5);
    hl->key_press(VK_DOWN); // held at the bound
    EXPECT_EQ(spin.GetPos32(), -5);
}
