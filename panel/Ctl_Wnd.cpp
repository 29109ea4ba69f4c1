/*
 * Shows a module in a border whose single child is a grid that the module fills. Open listens to
 * the module, builds the grid if there is none, sizes the window to its content and only then
 * opens the border. Once grid_ is set, AddChild sends children into the grid, and moves and
 * selection changes are passed on to the plug labels found there.
 */
#include "panel/Ctl_Wnd.h"

#include "document/CControl.h"
#include "document/CDocOb.h"
#include "document/CPlug2.h"
#include "framework/gui/CDC.h"
#include "framework/gui/system_metrics.h"
#include "panel/CGroup.h"
#include "panel/CPlugWnd.h"
#include "panel/layout_limits.h"

#include <algorithm>
#include <memory>
#include <vector>

Ctl_Wnd::Ctl_Wnd(CDocOb* module) : CBorder(module) {
    SetFlags(window_flags, true);
}

Ctl_Wnd::~Ctl_Wnd() {
    Close();
    DeleteOwnedChildren();
    grid_ = nullptr;
}

void Ctl_Wnd::Open() {
    CDocOb* module = GetDocOb();
    if (module && !module->HasListener(this)) module->AddListener(this);
    if (!grid_) {
        auto* grid = new CGroup;
        grid->SetSpacing(0, 0);
        grid->SetFlags(uint32_t{VF_OWNED_BY_PARENT} | VF_TOOL_TIP_FROM_PARENT, true);
        CBorder::AddChild(grid, false);
        // Must be set before the module fills the window, because AddChild sends children to the
        // grid only when grid_ is known.
        grid_ = grid;
        if (module) module->PopulateVisual(this);
    }
    const CRect stored = GetRect();
    CSize size = GetPreferredSize();
    if (TestFlags(VF_KEEPS_OWN_SIZE)) {
        // The larger extent wins in each direction: stored 100 x 40 and preferred 80 x 60 give 100
        // x 60.
        size.cx = std::max(size.cx, panel_layout::clamp_extent(stored.Width()));
        size.cy = std::max(size.cy, panel_layout::clamp_extent(stored.Height()));
    }
    SetRect(CRect(stored.TopLeft(), size));
    CBorder::Open();
}

void Ctl_Wnd::Close() {
    CBorder::Close();
    // A close deletes the owned grid with what the module put in it; the
    // next open builds both again.
    if (grid_ && GetChild() != grid_) grid_ = nullptr;
}

void Ctl_Wnd::AddChild(CVisualOb* child, bool at_front) {
    if (!grid_ || child == grid_) {
        CBorder::AddChild(child, at_front);
        return;
    }
    // The row count is the index of the next row, so children stack in the order they are added.
    if (child) grid_->AddItem(child, grid_->GetRowCount(), 0);
}

void Ctl_Wnd::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    if (code == NOTIFY_TEXT_CHANGED) return;
    if (code == NOTIFY_SELECTION) tell_plug_labels(46);
    CBorder::OnNotify(notifier, code, datum);
}

void Ctl_Wnd::SetRect(const CRect& r) {
    CBorder::SetRect(r);
    tell_plug_labels(45);
}

void Ctl_Wnd::tell_plug_labels(int code) {
    if (!grid_) return;
    // Labels are collected first, so no iterator is open on the grid while their handlers run.
    std::vector<CPlugWnd*> labels;
    std::unique_ptr<it_visual_ob> it(grid_->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (auto* label = dynamic_cast<CPlugWnd*>(it->CurrentItem())) labels.push_back(label);
    // Labels answer these only as notices of their plugs.
    for (CPlugWnd* label : labels)
        if (CPlug2* plug = label->GetPlug()) label->OnNotify(plug, code, 0);
}

void Ctl_Wnd::Paint(CDC* dc) {
    // The background goes down before the border and children, which would otherwise be covered.
    if (TestFlags(VF_STRUCTURE_WINDOW)) dc->FillSolidRect(GetClientRect(), GetSysColor(COLOR_BTNFACE));
    CBorder::Paint(dc);
}

void Ctl_Wnd::OnPaintLButtonDblClk(unsigned, int, int) {
    if (CDocOb* module = GetDocOb()) module->OpenStructureView();
}

CString Ctl_Wnd::GetToolTipText() {
    auto* control = dynamic_cast<CControl*>(GetDocOb());
    if (!control) return CString();
    CString tip = control->GetHint();
    if (!tip.IsEmpty()) tip += " : ";
    return tip + control->GetSlotText(-1);
}
