/*
 * Keeps the view's own rectangle and clears its open mark in the shown container when the view
 * goes.
 */
#include "shell/CCorvaluneViewBase.h"

#include "document/CContainer.h"
#include "panel/SkinRegistry.h"

CCorvaluneViewBase::CCorvaluneViewBase(int view_kind) : view_kind_(view_kind) {
    SkinRegistry::Instance().FindSkin("default");
}

CCorvaluneViewBase::~CCorvaluneViewBase() {
    forget_open_view();
    CVisualOb::Close();
}

void CCorvaluneViewBase::forget_open_view() {
    // Clears this view's bit alone: flags 260 with kind 256 become 4. An object that is not a
    // container is left alone.
    if (auto* c = dynamic_cast<CContainer*>(GetDocOb())) c->SetViewFlags(c->GetViewFlags() & ~uint32_t(view_kind_));
}

SkinInfo* CCorvaluneViewBase::GetSkin() { return SkinRegistry::Instance().FindSkin("default"); }

void CCorvaluneViewBase::SetRect(const CRect& r) {
    own_rect() = r;
    place_window();
}
