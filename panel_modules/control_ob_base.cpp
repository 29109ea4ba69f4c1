/*
 * Keeps the panel rectangle apart from what CUG holds, and chooses by view kind which rectangle is
 * answered and which visual is made.
 */
#include "panel_modules/control_ob_base.h"

#include "framework/CArchive.h"
#include "panel/control_frame2.h"

QV_IMPLEMENT_SERIAL(control_ob_base, CUG, 1)

control_ob_base::control_ob_base(Module_Info* type) : CUG(type) {}

void control_ob_base::Serialize(CArchive& ar) {
    CUG::Serialize(ar);
    // Nothing uses the object it names; keeping it could outlive it.
    ar.ReadReference(nullptr);
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
}

CVisualOb* control_ob_base::CreateVisual(int view_kind) {
    if (view_kind == VIEW_PANEL) return new control_frame2(this);
    return CUG::CreateVisual(view_kind);
}

CRect control_ob_base::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void control_ob_base::SetRect(int view_kind, const CRect& r) {
    // An equal rectangle sends no notice. The new one is stored before the notice goes out, so a
    // listener that asks GetRect gets the new place.
    if (view_kind == VIEW_PANEL && r != panel_rect_) {
        panel_rect_ = r;
        Notify(NOTIFY_MOVED, VIEW_PANEL);
    }
    CUG::SetRect(view_kind, r);
}
