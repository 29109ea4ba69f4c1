/*
 * Builds a row of program controls from a module's parameters and lays it out, wrapped to the
 * width, above a panel. Each child added through AddItem stands in children_, from which it is
 * deleted, and in items_, which adds its row. Children can leave children_ without passing through
 * RemoveChild, so the layout code clears stale items before using them. GetPreferredSize and
 * SetRect share lay_out_strip, so the height asked for and the places given agree for the same
 * width.
 */
#include "panel/CPatchSelDecorator.h"

#include "document/CDocOb.h"
#include "document/generic_parameter.h"
#include "framework/gui/CDC.h"
#include "framework/gui/CWnd.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyCombobox.h"
#include "panel/CMyEdit.h"
#include "panel/CMyTextButton.h"
#include "panel/control_mapper_bmc_menu.h"
#include "panel/layout_limits.h"

#include <algorithm>

namespace {

CVisualOb* menu_image(const char* image, int kind, CDocOb* module) {
    return new CMyBmpCtrl(image, new control_mapper_bmc_menu(kind, module, 0, nullptr));
}

CVisualOb* menu_text(const char* text, int kind, CDocOb* module) {
    auto* b = new CMyTextButton(text, CRect(), CPatchSelDecorator::button_text_colour,
                                CPatchSelDecorator::button_text_colour, new control_mapper_bmc_menu(kind, module, 0, nullptr));
    b->SetTransparent(true);
    b->SetTextColor(CPatchSelDecorator::button_text_colour);
    return b;
}

// The name's default control is an edit box or a list, whichever its
// parameter asks for.
void set_width_in_chars(CVisualOb* control, int n) {
    // A control of another type keeps its own width.
    if (auto* edit = dynamic_cast<CMyEdit*>(control)) edit->SetWidthInChars(n);
    else if (auto* list = dynamic_cast<CMyCombobox*>(control)) list->SetWidthInChars(n);
}

CVisualOb* channel_group(generic_parameter* channel) {
    auto* group = new CGroup;
    auto* label = new CMyTextLabel("Chan", CRect(), false);
    label->SetTextColor(0);
    label->SetFlags(VF_OWNED_BY_PARENT, true);
    group->AddItem(label, 0, 0);
    // A channel parameter that offers no control leaves the group with its label alone.
    if (CVisualOb* control = channel->CreateDefaultControl()) {
        control->SetFlags(VF_OWNED_BY_PARENT, true);
        group->AddItem(control, 0, 1);
    }
    return group;
}

} // namespace

CPatchSelDecorator::CPatchSelDecorator(CDocOb* module) {
    SetFlags(VF_OWNED_BY_PARENT, true);
    SetTabOrder(1);
    std::vector<CVisualOb*> strip;
    // A null module is allowed: each lookup is skipped and only the two text buttons remain.
    if (module && module->FindParameter("Program", false)) {
        strip.push_back(menu_image("arrow_left", control_mapper_bmc_menu::previous_program, module));
        strip.push_back(menu_image("arrow_right", control_mapper_bmc_menu::next_program, module));
    }
    if (generic_parameter* name = module ? module->FindParameter("Program Name", false) : nullptr) {
        if (CVisualOb* control = name->CreateDefaultControl()) {
            set_width_in_chars(control, name_width_chars);
            strip.push_back(control);
        }
        // The list button depends on the parameter alone, so it is added even when no name control
        // could be made.
        strip.push_back(menu_image("drop_down", control_mapper_bmc_menu::program_list, module));
    }
    if (generic_parameter* channel = module ? module->FindParameter("Channel", false) : nullptr)
        strip.push_back(channel_group(channel));
    strip.push_back(menu_text("FILE", control_mapper_bmc_menu::file_menu, module));
    strip.push_back(menu_text(" COPY", control_mapper_bmc_menu::copy_patch, module));
    for (size_t i = 0; i < strip.size(); ++i) {
        // Tab order starts at 1 and columns at 0. With all three parameters and a name control the
        // strip has seven entries, so tab orders run from 1 to 7 and columns from 0 to 6.
        strip[i]->SetTabOrder(int(i) + 1);
        strip[i]->SetFlags(VF_OWNED_BY_PARENT, true);
        AddItem(strip[i], 0, int(i));
    }
}

CPatchSelDecorator::~CPatchSelDecorator() {
    Close();
    // The front is read again on each turn, so the loop relies on RemoveChild taking the child off
    // the list. Children left after the close are deleted whether or not they carry the owned
    // flag.
    while (!children_.empty()) {
        CVisualOb* c = children_.front();
        RemoveChild(c);
        delete c;
    }
}

void CPatchSelDecorator::SetFocus() {
    // With Shift held the search starts from the last control. If no child takes the focus, the
    // selector takes it itself.
    if (!FocusChildInTabOrder(GetKeyState(VK_SHIFT) < 0)) CPaintObject::SetFocus();
}

void CPatchSelDecorator::AddItem(CVisualOb* child, int row, int column) {
    if (!child) return;
    // Done after AddChild, this would find the reused address in children_ and keep the stale
    // item, and the child would then be laid out twice.
    drop_departed_items(); // the new child may live where a freed one did
    AddChild(child, false);
    items_.push_back({child, row, column});
}

void CPatchSelDecorator::SetSpacing(int column_gap, int row_gap) {
    // Negative gaps become 0. Nothing is laid out here, so new gaps show at the next layout.
    column_gap_ = std::clamp(column_gap, 0, panel_layout::max_extent);
    row_gap_ = std::clamp(row_gap, 0, panel_layout::max_extent);
}

void CPatchSelDecorator::RemoveChild(CVisualOb* child) {
    // The item goes together with the child, so items_ keeps no pointer to something the caller
    // may delete next.
    std::erase_if(items_, [child](const item& i) { return i.child == child; });
    CPaintObject::RemoveChild(child);
}

void CPatchSelDecorator::drop_departed_items() {
    // A close deletes owned children straight from the list.
    std::erase_if(items_, [this](const item& i) {
        // The pointers are only compared, since the object behind a stale one may be gone.
        return std::find(children_.begin(), children_.end(), i.child) == children_.end();
    });
}

CVisualOb* CPatchSelDecorator::GetPanel() {
    drop_departed_items();
    for (const item& i : items_)
        if (i.row == 1) return i.child;
    return nullptr;
}

// Places the row 0 items from left to right in the order they were added, each centred in its
// 24-pixel row. With width 100, no gap and items of 40 x 20, 40 x 24 and 30 x 20, the first two
// start at (0, 2) and (40, 0). The third would end at 110, so it wraps to (0, 26). The height is
// then 46, the lowest item edge, not the full 48 of two rows.
std::vector<std::pair<CVisualOb*, CRect>> CPatchSelDecorator::lay_out_strip(int width, int* height) {
    drop_departed_items();
    std::vector<std::pair<CVisualOb*, CRect>> placed;
    // The sums are 64-bit so that many wide items cannot overflow them before the height is
    // clamped.
    int64_t x = 0, top = 0, bottom = 0;
    for (const item& i : items_) {
        if (i.row != 0) continue;
        const CSize s = panel_layout::clamp_size(i.child->GetPreferredSize());
        // An item wider than the whole width starts its row rather than
        // leaving an empty one above it.
        if (x > 0 && x + s.cx > width) {
            top += row_height;
            x = 0;
        }
        const int64_t y = top + (row_height - s.cy) / 2;
        placed.emplace_back(i.child, CRect(int(x), int(y), int(x + s.cx), int(y + s.cy)));
        bottom = std::max(bottom, y + s.cy);
        // The gap is part of the next item's start. With a gap of 5 and width 100, a 55-wide item
        // after a 40-wide one ends exactly at 100 and still fits.
        x += s.cx + column_gap_;
    }
    *height = panel_layout::clamp_extent(bottom);
    return placed;
}

CSize CPatchSelDecorator::GetPreferredSize() {
    CVisualOb* panel = GetPanel();
    const CSize p = panel ? panel_layout::clamp_size(panel->GetPreferredSize()) : CSize();
    int strip = 0;
    // The strip is wrapped to the panel's width and does not widen the result. Without a panel
    // that width is 0, so each control with a width gets its own row: three that are 20 high give
    // 70.
    lay_out_strip(p.cx, &strip);
    return {p.cx, panel_layout::clamp_extent(int64_t(p.cy) + strip)};
}

void CPatchSelDecorator::SetRect(const CRect& rect) {
    const CRect old = GetRect();
    CPaintObject::SetRect(rect);
    // Child rects are relative to this object, so a plain move needs no new layout. The old rect
    // has to be read before the base call changes it.
    if (rect.Width() == old.Width() && rect.Height() == old.Height()) return;
    int strip = 0;
    const std::vector<std::pair<CVisualOb*, CRect>> placed = lay_out_strip(rect.Width(), &strip);
    for (const auto& [child, r] : placed) child->SetRect(r);
    // The max keeps the rect from turning inside out when the strip is taller than the selector: a
    // strip of 46 in a height of 30 gives the panel an empty rect at 46.
    if (CVisualOb* panel = GetPanel())
        panel->SetRect(CRect(0, strip, rect.Width(), std::max(strip, rect.Height())));
}

// The white lies under the text buttons, which are transparent, because Draw paints the children
// afterwards.
void CPatchSelDecorator::Paint(CDC* dc) { dc->FillSolidRect(GetClientRect(), RGB(255, 255, 255)); }
