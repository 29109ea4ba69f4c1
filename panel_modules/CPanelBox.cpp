/*
 * Loads an old captioned box and makes from it a panel group with the same title and panel
 * rectangle.
 */
#include "panel_modules/CPanelBox.h"

#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "panel_modules/CPanelBox2.h"

QV_IMPLEMENT_SERIAL(CPanelBox, CGraphicObject, 1)

void CPanelBox::Serialize(CArchive& ar) {
    CGraphicObject::Serialize(ar);
    ar >> caption_;
}

CDocOb* CPanelBox::ToPanelGroup(CObject* old) {
    const auto* box = dynamic_cast<const CPanelBox*>(old);
    if (!box) return nullptr;
    CDocOb* made = ModuleRegistry::Instance().CreateDocObject("Panel Group");
    auto* group = dynamic_cast<CPanelBox2*>(made);
    // The registry may give null or another type; deleting covers both, since deleting null does
    // nothing.
    if (!group) {
        delete made;
        return nullptr;
    }
    group->SetTitle(box->GetCaption());
    group->SetRect(VIEW_PANEL, box->GetWindowRect());
    return group;
}
