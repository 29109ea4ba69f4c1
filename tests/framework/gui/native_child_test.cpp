#include "framework/gui/native_child_window.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

using qv::gui::native_child_window;
using qv::gui::test::gui_test;

TEST_F(gui_test, ANativeChildFollowsItsOwnersPlaceInTheRoot) {
    CWnd top, area;
    ASSERT_TRUE(top.Create("", "", WS_POPUP | WS_VISIBLE | WS_BORDER, CRect(100, 100, 400, 300), nullptr, 0));
    ASSERT_TRUE(area.Create("", "", WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 180), &top, 1));
    native_child_window nested;
    ASSERT_TRUE(nested.create(&area, CRect(5, 5, 105, 65)));
    ASSERT_NE(nested.handle(), 0u);
    const auto& kids = hl->native_children();
    ASSERT_EQ(kids.count(nested.handle()), 1u);
    // In the root's window coordinates: its border, the area, the child's place.
    EXPECT_EQ(kids.at(nested.handle()).in_root, CRect(26, 36, 126, 96));
    EXPECT_FALSE(kids.at(nested.handle()).visible);
    nested.show(true);
    nested.move(CRect(0, 0, 10, 10));
    EXPECT_EQ(kids.at(nested.handle()).in_root, CRect(21, 31, 31, 41));
    EXPECT_TRUE(kids.at(nested.handle()).visible);

    // The root takes it along; the object then has nothing left to destroy.
    top.DestroyWindow();
    EXPECT_TRUE(kids.empty());
    nested.destroy();
    EXPECT_EQ(nested.handle(), 0u);
    native_child_window orphan;
    EXPECT_FALSE(orphan.create(&area, CRect(0, 0, 5, 5))); // no window any more
}
