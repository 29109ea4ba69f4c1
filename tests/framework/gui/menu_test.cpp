/*
 * These tests open popup menus on the headless display and check which commands reach the owner.
 * TrackPopupMenu returns at once with the menu open; later clicks or keys choose an item or close
 * it. The menu_case fixture gives a probe window as owner and a five-entry menu, and the probe's
 * log shows each delivery. Most checks therefore compare the log and ask whether a menu is still
 * open.
 */
#include "framework/gui/CMenu.h"
#include "framework/gui/window_manager.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::test::gui_test;
using qv::gui::test::probe_wnd;
using log_t = std::vector<std::string>;

namespace {

// Position 2 is the separator, 102 is checked and 103 is greyed; the key and click tests rely on
// this order.
struct menu_case : gui_test {
    log_t log;
    // Declared after log, because the probe keeps a pointer to it.
    probe_wnd top{"top", &log};
    CMenu menu;
    void SetUp() override {
        gui_test::SetUp();
        ASSERT_TRUE(top.make(nullptr, CRect(50, 50, 450, 350), WS_POPUP | WS_VISIBLE));
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, 101, "Load Bank");
        menu.AppendMenu(MF_STRING | MF_CHECKED, 102, "Save Bank");
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING | MF_GRAYED, 103, "Load Inst");
        menu.AppendMenu(MF_STRING, 104, "Save Inst\tCtrl+S");
    }
};

} // namespace

TEST_F(menu_case, ChoosingAnItemDeliversItsIdOnceThroughThePump) {
    ASSERT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 120, 100, &top));
    EXPECT_NE(qv::gui::open_menu(), 0u);
    EXPECT_TRUE(log.empty()); // tracking returned at once
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 102));
    EXPECT_EQ(log, (log_t{"top:command 102 code 0 from none"}));
    EXPECT_EQ(qv::gui::open_menu(), 0u);
    // The command was already delivered by the click; pumping again must not repeat it.
    qv::gui::pump();
    EXPECT_EQ(log.size(), 1u);

    // The items were copied: changing the menu afterwards changes nothing shown.
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    menu.DestroyMenu();
    EXPECT_TRUE(qv::gui::test::choose_menu_item(hl, 104));
    EXPECT_EQ(log.back(), "top:command 104 code 0 from none");
}

TEST_F(menu_case, EscapeAClickOutsideAndAGreyedItemDeliverNothing) {
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    hl->key_press(VK_ESCAPE);
    EXPECT_EQ(qv::gui::open_menu(), 0u);

    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    hl->click({400, 300}); // on the owner, outside the menu: spent closing it
    EXPECT_EQ(qv::gui::open_menu(), 0u);

    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    // The click lands on the greyed item, so this is true although nothing is chosen.
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 103));
    EXPECT_NE(qv::gui::open_menu(), 0u); // greyed: the menu stays
    // The right button chooses only with TPM_RIGHTBUTTON.
    CRect r;
    ASSERT_TRUE(qv::gui::open_menu_item_rect(101, r));
    // Button 2 is the right one, and this menu was opened without TPM_RIGHTBUTTON.
    hl->click(r.CenterPoint(), 2);
    EXPECT_NE(qv::gui::open_menu(), 0u);
    hl->key_press(VK_ESCAPE);
    qv::gui::pump();
    // Only the release of the closing click reached the owner.
    EXPECT_EQ(log, (log_t{"top:up 350,250 0"}));
}

TEST_F(menu_case, KeysSkipSeparatorsAndGreyedItems) {
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    // Down goes to 101, then 102, then over the separator and greyed 103 to 104. Below, Up starts
    // at 104 and the second press lands on 102.
    for (UINT k : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) hl->key_press(k);
    EXPECT_EQ(log, (log_t{"top:command 104 code 0 from none"}));
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    for (UINT k : {VK_UP, VK_UP, VK_RETURN}) hl->key_press(k);
    EXPECT_EQ(log.back(), "top:command 102 code 0 from none");
}

TEST_F(menu_case, DestroyingTheOwnerClosesTheMenuAndDeliversNothing) {
    auto owner = std::make_unique<probe_wnd>("owner", &log);
    ASSERT_TRUE(owner->make(&top, CRect(10, 10, 100, 100), WS_CHILD | WS_VISIBLE));
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, owner.get()));
    CRect r;
    // The place is taken while the menu is open, so the later click can aim where the item was.
    ASSERT_TRUE(qv::gui::open_menu_item_rect(101, r));
    top.DestroyWindow(); // takes the child, and with it the menu
    EXPECT_EQ(qv::gui::open_menu(), 0u);
    hl->click(r.CenterPoint());
    // The owner object goes before the pump, so a command still waiting for it would have no
    // target.
    owner.reset();
    qv::gui::pump();
    EXPECT_TRUE(log.empty());
}

TEST_F(menu_case, EmptyMenusTrackNothingAndMenusFitTheScreen) {
    CMenu empty;
    EXPECT_FALSE(empty.TrackPopupMenu(0, 10, 10, &top)); // not made
    ASSERT_TRUE(empty.CreatePopupMenu());
    EXPECT_FALSE(empty.TrackPopupMenu(0, 10, 10, &top));
    // A separator alone gives nothing to choose, so the menu still does not open.
    empty.AppendMenu(MF_SEPARATOR);
    EXPECT_FALSE(empty.TrackPopupMenu(0, 10, 10, &top));
    EXPECT_FALSE(empty.AppendMenu(MF_POPUP, 0, "sub"));
    EXPECT_EQ(qv::gui::open_menu(), 0u);
    // The answer is the item's earlier state, unchecked here; an unknown id gives all bits set.
    EXPECT_EQ(menu.CheckMenuItem(101, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(menu.CheckMenuItem(9, MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(menu.GetMenuItemID(2), 0u);

    // Opened at the screen's bottom right corner, it opens up and to the left.
    ASSERT_TRUE(menu.TrackPopupMenu(0, 1020, 760, &top));
    CRect m = qv::gui::window_screen_rect(qv::gui::open_menu());
    EXPECT_EQ(m.right, 1020);
    EXPECT_EQ(m.bottom, 760);

    // A list of 128 programs goes into columns that fit the screen's height.
    CMenu programs;
    programs.CreatePopupMenu();
    // Ids run from 34927 to 35054, so choosing the last one shows that the final column can be
    // reached.
    for (int i = 0; i < 128; ++i) programs.AppendMenu(MF_STRING, 34927 + i, CString::Formatted("%d:Program %d", i + 1, i));
    ASSERT_TRUE(programs.TrackPopupMenu(0, 0, 0, &top));
    m = qv::gui::window_screen_rect(qv::gui::open_menu());
    EXPECT_LE(m.bottom, 768);
    EXPECT_GT(m.Width(), 200);
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34927 + 127));
    EXPECT_EQ(log.back(), "top:command 35054 code 0 from none");
}

TEST_F(menu_case, OpenMenuSnapshot) {
    ASSERT_TRUE(menu.TrackPopupMenu(0, 120, 100, &top));
    CRect r;
    ASSERT_TRUE(qv::gui::open_menu_item_rect(104, r));
    // The pointer rests on 104, so the picture is taken with that item under it.
    hl->move_to(r.CenterPoint());
    qv::gui::test::expect_golden(qv::gui::snapshot(qv::gui::open_menu()), "menu_open");
}
