/*
 * Keeps a panel rectangle beside the module's own rectangles and routes reads and writes by view
 * kind, so other views stay with CUG.
 */
#include "panel_modules/Ctl_SelfDrawing2.h"

#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(Ctl_SelfDrawing2, CUG, 1)

Ctl_SelfDrawing2::Ctl_SelfDrawing2(Module_Info* type)
    : CUG(type), hasOwnerDrawn(static_cast<CDocOb*>(this), true) {}

void Ctl_SelfDrawing2::Serialize(CArchive& ar) {
    CUG::Serialize(ar);
    // The fields follow the module's record without names, so this order is the format.
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
}

void Ctl_SelfDrawing2::Setup(bool loaded) {
    CUG::Setup(loaded);
    if (!loaded) SizeDocOb(this);
}

void Ctl_SelfDrawing2::PopulateVisual(CVisualOb* visual) {
    CUG::PopulateVisual(visual);
    CreateWidget(visual);
}

CRect Ctl_SelfDrawing2::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void Ctl_SelfDrawing2::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL) {
        CUG::SetRect(view_kind, r);
        return;
    }
    // An unchanged rectangle sends no notice, so setting it again costs listeners nothing.
    if (r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, VIEW_PANEL);
}

void Ctl_SelfDrawing2::Refresh() {
    Notify(NOTIFY_CONTENTS_CHANGED);
}
