/*
 * Lays children out in a grid of cells. items_ ties each child to its cell; measure turns the
 * children's preferred sizes into column widths and row heights, and measured_size adds the gaps.
 * SetRect starts from the same measurements, gives spare room to a stretching cell and places the
 * children. Paint and the width and height getters read what the last of these left. items_ holds
 * bare pointers, so entries for departed children are dropped before their pointers are followed.
 */
#include "panel/CGroup.h"

#include "framework/gui/CDC.h"
#include "framework/gui/CWnd.h"
#include "panel/layout_limits.h"

#include <algorithm>

using panel_layout::clamp_extent;

namespace {

// A builder's cell index; negative ones share the first cell and no index
// asks for more cells than a panel could show.
int cell_index(int i) { return std::clamp(i, 0, 1023); }

void grow_to(std::vector<int>& cells, int index, int value) {
    // New cells start at -1, not yet sized. A first child in column 3 leaves columns 0 to 2 at -1,
    // which cell() reads as 0.
    if (static_cast<int>(cells.size()) <= index) cells.resize(static_cast<size_t>(index) + 1, -1);
    int& cell = cells[static_cast<size_t>(index)];
    cell = cell < 0 ? value : std::max(cell, value);
}

int cell(const std::vector<int>& cells, int index) {
    return index >= 0 && index < static_cast<int>(cells.size()) ? std::max(0, cells[static_cast<size_t>(index)]) : 0;
}

// A negative gap overlaps neighbours, but never walks a cell back past the
// one before it.
int64_t sum_before(const std::vector<int>& cells, int index, int gap) {
    int64_t s = 0;
    // Widths 10, 4 and 20 with a gap of -6 step by 4, 0 and 14, so the third column starts at 4
    // and the sum of all three is 18.
    for (int i = 0; i < index; ++i) s += std::max<int64_t>(0, int64_t{cell(cells, i)} + gap);
    return s;
}

// Where the furthest cell ends: the group is never smaller, whatever the gap.
int64_t furthest_end(const std::vector<int>& cells, int gap) {
    int64_t at = 0, end = 0;
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        // For the same widths and gap the ends are 10, 8 and 24, so the result is 24, more than
        // the 18 that the steps add up to.
        end = std::max(end, at + cell(cells, i));
        at += std::max<int64_t>(0, int64_t{cell(cells, i)} + gap);
    }
    return end;
}

} // namespace

CGroup::CGroup() { SetFlags(VF_SIZE_TO_CONTENT | VF_MENU_FROM_PARENT, true); }

CGroup::~CGroup() {
    // The children go here and not in a base destructor, because children_ no longer exists once
    // that one runs.
    Close();
    DeleteOwnedChildren();
}

void CGroup::SetFocus() {
    // A negative key state means Shift is down.
    if (!FocusChildInTabOrder(GetKeyState(VK_SHIFT) < 0)) CPaintObject::SetFocus();
}

void CGroup::AddChild(CVisualOb* child, bool at_front) {
    drop_departed_items(); // the new child may live where a freed one did
    CPaintObject::AddChild(child, at_front);
}

void CGroup::RemoveChild(CVisualOb* child) {
    std::erase_if(items_, [child](const item& i) { return i.child == child; });
    CPaintObject::RemoveChild(child);
}

void CGroup::AddItem(CVisualOb* child, int row, int column) {
    if (!child) return;
    AddChild(child, false);
    // Must follow AddChild: that call drops items whose child is not in children_ yet, and would
    // drop this one.
    items_.push_back({child, cell_index(row), cell_index(column)});
    // Never lowered, so GetRowCount still counts rows whose children have gone. A single item in
    // row 4 makes five rows.
    highest_row_ = std::max(highest_row_, cell_index(row));
}

void CGroup::SetSpacing(int column_gap, int row_gap) {
    column_gap_ = std::clamp(column_gap, -panel_layout::max_extent, panel_layout::max_extent);
    row_gap_ = std::clamp(row_gap, -panel_layout::max_extent, panel_layout::max_extent);
}

int CGroup::GetColumnWidth(int column) const { return cell(column_widths_, column); }
int CGroup::GetRowHeight(int row) const { return cell(row_heights_, row); }

void CGroup::drop_departed_items() {
    // Compares addresses only, so an item whose child has been freed can still be tested.
    std::erase_if(items_, [this](const item& i) {
        return std::find(children_.begin(), children_.end(), i.child) == children_.end();
    });
}

void CGroup::measure() {
    drop_departed_items();
    column_widths_.clear();
    row_heights_.clear();
    for (const item& i : items_) {
        const CSize s = panel_layout::clamp_size(i.child->GetPreferredSize());
        grow_to(row_heights_, i.row, s.cy);
        grow_to(column_widths_, i.column, s.cx);
    }
}

CSize CGroup::measured_size() const {
    const int columns = static_cast<int>(column_widths_.size()), rows = static_cast<int>(row_heights_.size());
    const int64_t width = sum_before(column_widths_, columns, column_gap_);
    const int64_t height = sum_before(row_heights_, rows, row_gap_);
    // With a positive gap the plain sum wins and includes a gap after the last cell: widths 10 and
    // 20 with a gap of 2 give 34, not 32. With a negative gap the furthest end can win.
    return {clamp_extent(std::max(width, furthest_end(column_widths_, column_gap_))),
            clamp_extent(std::max(height, furthest_end(row_heights_, row_gap_)))};
}

CSize CGroup::GetPreferredSize() {
    measure();
    return measured_size();
}

void CGroup::SetRect(const CRect& rect) {
    const CRect old = GetRect();
    if (rect.Width() == old.Width() && rect.Height() == old.Height()) {
        CPaintObject::SetRect(rect);
        return;
    }
    int stretch_column = -1, stretch_row = -1;
    // The loop below follows the child pointers before measure gets to its own clean-up.
    drop_departed_items();
    for (const item& i : items_) {
        // If several children ask to fill, the last one in items_ decides which column stretches.
        if (i.child->TestFlags(VF_FILL_CELL_WIDTH)) stretch_column = i.column;
        if (i.child->TestFlags(VF_FILL_CELL_HEIGHT)) stretch_row = i.row;
    }
    measure();
    const CSize preferred = measured_size();
    CRect r(rect.left, rect.top, rect.left + clamp_extent(rect.Width()), rect.top + clamp_extent(rect.Height()));
    // Too small a rectangle grows to the preferred width; otherwise the surplus goes to the
    // stretching column. At 100 wide with 80 preferred, a column of 30 becomes 50.
    if (r.Width() < preferred.cx) r.right = r.left + preferred.cx;
    else if (stretch_column >= 0) grow_to(column_widths_, stretch_column, cell(column_widths_, stretch_column) + r.Width() - preferred.cx);
    if (r.Height() < preferred.cy) r.bottom = r.top + preferred.cy;
    else if (stretch_row >= 0) grow_to(row_heights_, stretch_row, cell(row_heights_, stretch_row) + r.Height() - preferred.cy);
    CPaintObject::SetRect(r);

    const std::vector<item> placed = items_; // a child may change the list while it moves
    for (const item& i : placed) {
        // Skips a child that an earlier child's SetRect took out of the group.
        if (std::find(children_.begin(), children_.end(), i.child) == children_.end()) continue;
        const CSize s = panel_layout::clamp_size(i.child->GetPreferredSize());
        const int width = GetColumnWidth(i.column), height = GetRowHeight(i.row);
        CRect c;
        c.left = static_cast<int>(sum_before(column_widths_, i.column, column_gap_));
        c.top = static_cast<int>(sum_before(row_heights_, i.row, row_gap_));
        if (i.child->TestFlags(VF_FILL_CELL_WIDTH)) {
            c.right = c.left + width;
        } else {
            if (i.child->TestFlags(VF_CENTRE_IN_CELL)) c.left += (width - s.cx) / 2;
            c.right = c.left + s.cx;
        }
        if (i.child->TestFlags(VF_FILL_CELL_HEIGHT)) {
            c.bottom = c.top + height;
        } else {
            // Vertical centring needs no flag: a child 20 tall in a row of 30 moves down by 5.
            c.top += (height - s.cy) / 2;
            c.bottom = c.top + s.cy;
        }
        i.child->SetRect(c);
    }
}

void CGroup::Paint(CDC* dc) {
    if (!row_lines) return;
    const int width = GetClientRect().Width();
    CPen pen(PS_SOLID, 1, row_line_colour);
    CPen* old = dc->SelectObject(&pen);
    int64_t y = 0;
    for (size_t r = 0; r < row_heights_.size(); ++r) {
        y += cell(row_heights_, static_cast<int>(r)) + row_gap_;
        // y is already past the gap, so half of it is taken back: two rows of 20 with a gap of 4
        // put the lines at 22 and 46.
        const int line = static_cast<int>(y - row_gap_ / 2);
        dc->MoveTo(0, line);
        dc->LineTo(width, line);
    }
    if (old) dc->SelectObject(old);
}
