// Grids, free groups and bordered frames: measuring, stretching, placing
// and drawing their children.
#include "framework/gui/CDC.h"
#include "framework/gui/system_metrics.h"
#include "panel/CBorder.h"
#include "panel/CGroup.h"
#include "panel/GroupLoose.h"
#include "tests/panel/visual_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace visual_test;

namespace {

// A child that asks for a fixed size, owned by the group it joins.
struct sized : dummy {
    // The owned flag makes the parent free the child, which is why the tests create these with new
    // and seldom delete them.
    explicit sized(CSize s, uint32_t flags = 0) : dummy("sized"), size(s) { SetFlags(flags | VF_OWNED_BY_PARENT, true); }
    CSize GetPreferredSize() override { return size; }
    CSize size;
};

// A parent of a chosen view kind.
struct kind_root : dummy {
    // Children drawn under this root take their look from the view kind, so a test can show the
    // same group or frame in different views.
    explicit kind_root(int k) : dummy("root"), kind(k) {}
    int GetViewKind() override { return kind; }
    int kind;
};

// Draws the object into a fresh white surface.
CBitmap draw(CVisualOb* ob, CSize size) {
    // The surface starts white, so any pixel of another colour was drawn by the object.
    CBitmap surface;
    surface.CreateSection(size.cx, size.cy);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&surface);
    dc.FillSolidRect(CRect(CPoint(), size), RGB(255, 255, 255));
    ob->Draw(&dc);
    // The surface must leave the context before it is returned, since the context is destroyed on
    // the way out.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    return surface;
}

// Converted to the form GetPixel returns, so that the two can be compared directly.
const uint32_t white = qv::gui::pixel_from_colour(RGB(255, 255, 255));

} // namespace

// Column 0 takes max(30, 50) = 50 and column 1 takes 20; the gaps are 2 across and 4 down.
TEST(CGroupLayout, ColumnsTakeTheWidestChildAndOnlyTheStretchColumnWidens) {
    CGroup g;
    auto* narrow = new sized({30, 10}, VF_CENTRE_IN_CELL);
    auto* wide = new sized({50, 12});
    auto* stretch = new sized({20, 8}, VF_FILL_CELL_WIDTH);
    g.AddItem(narrow, 0, 0);
    g.AddItem(wide, 1, 0);
    g.AddItem(stretch, 0, 1);
    EXPECT_EQ(g.GetRowCount(), 2);
    // A gap after every column and row, the last included.
    EXPECT_EQ(g.GetPreferredSize(), CSize(50 + 2 + 20 + 2, 10 + 4 + 12 + 4));
    EXPECT_EQ(g.GetColumnWidth(0), 50);

    // Children are placed relative to the group, so its own offset of 5 does not show. The narrow
    // child starts at (50 - 30) / 2 = 10 and the stretch child at 50 + 2 = 52, one pixel down as
    // (10 - 8) / 2 = 1.
    g.SetRect(CRect(5, 5, 5 + 74, 5 + 30));
    EXPECT_EQ(narrow->GetRect(), CRect(10, 0, 40, 10)) << "centred in its column";
    EXPECT_EQ(wide->GetRect(), CRect(0, 14, 50, 26));
    EXPECT_EQ(stretch->GetRect(), CRect(52, 1, 72, 9)) << "takes its column, centred in its row";

    // All 40 extra pixels go to the column with the fill flag, 20 to 60; the first column and its
    // children stay put.
    g.SetRect(CRect(5, 5, 5 + 74 + 40, 5 + 30));
    EXPECT_EQ(g.GetColumnWidth(0), 50);
    EXPECT_EQ(g.GetColumnWidth(1), 60);
    EXPECT_EQ(stretch->GetRect(), CRect(52, 1, 112, 9));
    EXPECT_EQ(narrow->GetRect(), CRect(10, 0, 40, 10));

    g.SetRect(CRect(0, 0, 20, 10));
    EXPECT_EQ(g.GetRect(), CRect(0, 0, 74, 30)) << "never below what the children need";
}

TEST(CGroupLayout, TheStretchRowTakesExtraHeightAndHugeChildrenAreClamped) {
    CGroup g;
    auto* tall = new sized({10, 20}, VF_FILL_CELL_HEIGHT);
    auto* other = new sized({10, 6});
    g.AddItem(tall, 0, 0);
    g.AddItem(other, 1, 0);
    // The rows need 20 + 4 + 6 + 4 = 34. The 10 extra go to the first row, so the second starts at
    // 30 + 4 = 34.
    g.SetRect(CRect(0, 0, 12, 34 + 10));
    EXPECT_EQ(g.GetRowHeight(0), 30);
    EXPECT_EQ(tall->GetRect(), CRect(0, 0, 10, 30));
    EXPECT_EQ(other->GetRect(), CRect(0, 34, 10, 40));

    // Two such widths add up to more than a 32-bit int holds, so the sizes have to be limited
    // before they are summed. The negative width must not shrink the total either.
    CGroup huge;
    huge.AddItem(new sized({2000000000, 5}), 0, 0);
    huge.AddItem(new sized({2000000000, 5}), 0, 1);
    huge.AddItem(new sized({-50, 5}), 1, 2);
    EXPECT_EQ(huge.GetPreferredSize().cx, 16384);
}

// The gap below a row is 6, and the line lies 3 above the end of that gap. The first row ends with
// its gap at 16, so its line is at 13; the second ends at 29, so its line is at 26.
TEST(CGroupLayout, RowLinesRunMidGapBelowEveryRow) {
    kind_root root(VIEW_PANEL);
    auto* g = new CGroup;
    // The group must sit under a parent to have a view kind when it draws.
    root.AdoptChild(g, false);
    g->AddItem(new sized({20, 10}), 0, 0);
    g->AddItem(new sized({20, 7}), 1, 0);
    g->SetSpacing(2, 6);
    g->SetRect(CRect(0, 0, 22, 29));
    g->Open();
    const uint32_t line = qv::gui::pixel_from_colour(CGroup::row_line_colour);
    EXPECT_EQ(draw(g, {30, 40}).GetPixel(0, 13), white) << "no lines unless asked";
    g->row_lines = true;
    const CBitmap b = draw(g, {30, 40});
    for (int y = 0; y < 30; ++y) {
        const bool expected = y == 13 || y == 26; // 10 + 6 - 3, 16 + 7 + 6 - 3
        // Columns 0 and 21 are the first and last of the group's 22 pixels, so a line that stops
        // short at either side fails.
        EXPECT_EQ(b.GetPixel(0, y) == line, expected) << y;
        EXPECT_EQ(b.GetPixel(21, y) == line, expected) << y;
    }
    EXPECT_EQ(b.GetPixel(22, 13), white) << "the group's width only";
}

// Columns start at 0, 8 and 16, and the last child ends at 26. Counting the gap after it as well
// would give 24 and cut that child off. A row gap of -20 would put the second row at 6 - 20 = -14,
// so it is held at 0.
TEST(CGroupLayout, NegativeGapsOverlapNeighboursButTheGroupCoversEveryChild) {
    CGroup g;
    std::vector<sized*> cells;
    for (int i = 0; i < 3; ++i) {
        cells.push_back(new sized({10, 6}));
        g.AddItem(cells.back(), 0, i);
    }
    auto* narrow = new sized({4, 6});
    g.AddItem(narrow, 1, 0);
    g.SetSpacing(-2, -20);
    const CSize size = g.GetPreferredSize();
    EXPECT_EQ(size, CSize(26, 6)) << "8 + 8 + 10 wide; rows never start above the one before";
    g.SetRect(CRect(CPoint(0, 0), size));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cells[i]->GetRect().left, 8 * i) << i;
    EXPECT_EQ(narrow->GetRect().top, 0);
    CGroup one;
    one.AddItem(new sized({10, 6}), 0, 0);
    // The sum 10 - 30 is negative, yet the size stays that of the child.
    one.SetSpacing(-30, -30);
    EXPECT_EQ(one.GetPreferredSize(), CSize(10, 6)) << "never below its largest child";
}

// A child can leave one at a time or with the whole list on Close, and the grid's cell for it must
// go either way.
TEST(CGroupLayout, ItemsOfChildrenThatLeftAreNeverTouched) {
    CGroup g;
    g.AddItem(new sized({40, 10}), 0, 0);
    auto* kept = new sized({30, 10});
    g.AddItem(kept, 0, 1);
    g.Open();
    g.DeleteChild(kept);
    g.Close(); // deletes the owned children straight from the list
    auto* fresh = new sized({15, 5});
    g.AddItem(fresh, 0, 0);
    // 15 + 2 by 5 + 4, from the new child alone. A cell left over from the first child would still
    // ask for 40 and make the group wider.
    EXPECT_EQ(g.GetPreferredSize(), CSize(17, 9));
    g.SetRect(CRect(0, 0, 50, 50));
    EXPECT_EQ(fresh->GetRect(), CRect(0, 0, 15, 5));
}

// The smallest left and the smallest top are taken separately, perhaps from different children. In
// the first case these are 12 and 8, so (12, 30) moves to (0, 22) and (40, 8) to (28, 0). The
// distances between children are kept, and negative positions move the other way.
TEST(GroupLooseLayout, ChildrenMoveToTheOriginAndTakeTheirPreferredSize) {
    struct {
        CPoint a, b, a_after, b_after;
    } cases[] = {
        {{12, 30}, {40, 8}, {0, 22}, {28, 0}},
        {{1200, 1300}, {1250, 1400}, {0, 0}, {50, 100}},
        {{-5, 3}, {0, 0}, {0, 3}, {5, 0}},
    };
    for (const auto& c : cases) {
        GroupLoose g;
        auto* a = static_cast<sized*>(g.Add(new sized({10, 10})));
        auto* b = new sized({20, 5});
        g.Add(b);
        // The size of 1 by 1 is only a start; SetRect on the group replaces it with the preferred
        // size and leaves the position alone.
        a->SetRect(CRect(c.a, CSize(1, 1)));
        b->SetRect(CRect(c.b, CSize(1, 1)));
        g.MoveChildrenToOrigin();
        EXPECT_EQ(a->GetRect().TopLeft(), c.a_after) << c.a.x;
        EXPECT_EQ(b->GetRect().TopLeft(), c.b_after) << c.a.x;
        g.SetRect(CRect(0, 0, 100, 100));
        EXPECT_EQ(a->GetRect().Size(), CSize(10, 10));
        EXPECT_EQ(b->GetRect().Size(), CSize(20, 5));
        // The size reaches to the farthest right and bottom edges with no gap added: in the first
        // case max(10, 48) by max(32, 5), which is 48 by 32.
        EXPECT_EQ(g.GetPreferredSize(), CSize(std::max(c.a_after.x + 10, c.b_after.x + 20),
                                              std::max(c.a_after.y + 10, c.b_after.y + 5)));
    }
    GroupLoose empty;
    EXPECT_EQ(empty.GetPreferredSize(), CSize(0, 0));
}

// The margin is 1 for a plain frame and 3 with the flag for keeping its own size, so a child of 20
// by 10 asks for 21 by 11 or 23 by 13. Both view kinds measure alike and differ only in the
// drawing.
TEST(CBorderFrame, MarginSizeAndEdgesOutsideThePanel) {
    CBorder lone;
    EXPECT_EQ(lone.GetPreferredSize(), CSize(10, 10));

    for (int kind : {VIEW_STRUCTURE, VIEW_PANEL}) {
        kind_root root(kind);
        auto* border = new CBorder;
        root.AdoptChild(border, false);
        auto* child = new sized({20, 10});
        border->AdoptChild(child, false);
        EXPECT_EQ(border->GetPreferredSize(), CSize(21, 11));
        border->SetRect(CRect(0, 0, 5, 5));
        EXPECT_EQ(border->GetRect(), CRect(0, 0, 21, 11)) << "enlarged to the child and the margin";
        EXPECT_EQ(child->GetRect(), CRect(0, 0, 20, 10));
        border->SetFlags(VF_KEEPS_OWN_SIZE, true);
        EXPECT_EQ(border->GetPreferredSize(), CSize(23, 13));
        // Larger than needed this time, so the child gets what the margin of 3 leaves, 27 by 17.
        border->SetRect(CRect(0, 0, 30, 20));
        EXPECT_EQ(child->GetRect(), CRect(0, 0, 27, 17));
        border->Open();
        // A removed child is no longer the frame's to free, so the test deletes it.
        border->RemoveChild(child); // only the edge draws
        delete child;
        const CBitmap b = draw(border, {40, 30});
        const uint32_t shadow = qv::gui::pixel_from_colour(GetSysColor(COLOR_BTNSHADOW));
        const uint32_t light = qv::gui::pixel_from_colour(CBorder::light_edge_colour);
        if (kind == VIEW_PANEL) {
            EXPECT_EQ(b.GetPixel(29, 10), white) << "no edge on the panel";
            EXPECT_EQ(b.GetPixel(0, 0), white);
            continue;
        }
        // The shadow runs along the right and bottom edges and takes the top right corner. The
        // light colour runs along the left and top and takes the bottom left corner, so the order
        // in which the edges are drawn matters.
        EXPECT_EQ(b.GetPixel(29, 0), shadow);
        EXPECT_EQ(b.GetPixel(29, 19), shadow);
        EXPECT_EQ(b.GetPixel(10, 19), shadow);
        EXPECT_EQ(b.GetPixel(0, 19), light);
        EXPECT_EQ(b.GetPixel(0, 10), light);
        EXPECT_EQ(b.GetPixel(28, 0), light);
        // The inside of the frame and the pixels past its right edge keep the background.
        EXPECT_EQ(b.GetPixel(15, 10), white);
        EXPECT_EQ(b.GetPixel(30, 10), white);
    }
}

TEST(CBorderFrame, ANewChildReplacesAndFreesTheOwnedOne) {
    // Declared before the border, so it still exists when the border frees the second child at the
    // end.
    event_log log;
    CBorder border;
    border.AdoptChild(new dummy("first", &log), false);
    auto* second = new dummy("second", &log);
    border.AdoptChild(second, false);
    // The first child is gone as soon as the second is adopted, and the second has not been freed.
    EXPECT_EQ(log, (event_log{"first deleted"}));
    EXPECT_EQ(border.GetChild(), second);
}
