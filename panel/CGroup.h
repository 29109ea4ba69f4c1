#pragma once
// A grid of rows and columns with gaps, for panel builders (lists, tables,
// selectors). Each column is as wide as its widest child and each row as
// tall as its tallest; a child with 0x10 (0x800) marks the column (row)
// that takes the extra width (height) when the group is made larger. The
// group never gets smaller than its children need. UI thread only.

#include "framework/gui/gui_types.h"
#include "panel/CPaintObject.h"

#include <vector>

class CGroup : public CPaintObject {
public:
    static constexpr COLORREF row_line_colour = 0xC8C8C8;

    CGroup();
    ~CGroup() override;

    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children_); }
    // Hands the focus to the child first (last with Shift) in the Tab order.
    void SetFocus() override;
    // A new size lays the children out again; a move only moves.
    void SetRect(const CRect& r) override;
    CSize GetPreferredSize() override;
    void Paint(CDC* dc) override;
    void AddChild(CVisualOb* child, bool at_front) override;
    void RemoveChild(CVisualOb* child) override;

    // Adds the child at the back and places it in that cell.
    void AddItem(CVisualOb* child, int row, int column);
    // A negative gap overlaps neighbouring cells (a cell never starts before
    // the one ahead of it); the group still covers every child.
    void SetSpacing(int column_gap, int row_gap);
    int GetRowCount() const { return highest_row_ + 1; }
    int GetColumnWidth(int column) const;
    int GetRowHeight(int row) const;

    // Lines in the middle of the gap below every row.
    bool row_lines = false;

private:
    struct item {
        CVisualOb* child;
        int row, column;
    };
    // Items whose child left the list by a road that bypassed RemoveChild
    // (a close deletes owned children straight from the list) go first.
    void drop_departed_items();
    void measure();
    CSize measured_size() const;

    visual_ob_list children_;
    int row_gap_ = 4;
    int column_gap_ = 2;
    int highest_row_ = -1;
    std::vector<item> items_;
    std::vector<int> column_widths_;
    std::vector<int> row_heights_;
};
