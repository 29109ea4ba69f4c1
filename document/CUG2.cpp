/*
 * Gives a module its own rectangle on the panel and puts the GUI object its type makes into the
 * module's visuals. VIEW_PANEL requests for the rectangle are answered here and other views by
 * CUG. PopulateVisual ends in AddPanelContent, which copies held plug values into the GUI object's
 * variables before the visual adopts it.
 */
#include "document/CUG2.h"

#include "document/CPlug2.h"
#include "document/document_visuals.h"
#include "document/has_features.h"
#include "document/value_text.h"
#include "document/variable.h"
#include "engine/Module_Info.h"
#include "framework/CArchive.h"
#include "framework/number_text.h"

QV_IMPLEMENT_SERIAL(CUG2, CUG, 1)

void CUG2::Serialize(CArchive& ar) {
    CUG::Serialize(ar);
    // These reads must follow CUG's record in this order, as only the archive position tells the
    // fields apart.
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
}

CRect CUG2::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void CUG2::SetRect(int view_kind, const CRect& r) {
    if (view_kind == VIEW_PANEL && r != panel_rect_) {
        panel_rect_ = r;
        Notify(NOTIFY_MOVED, 0x80);
    }
    CUG::SetRect(view_kind, r);
}

void CUG2::AddPanelContent(CVisualOb* visual) {
    auto* type = dynamic_cast<Module_Info2*>(GetModuleType());
    document_visuals* v = current_document_visuals();
    if (!type || !v || !visual) return;
    CVisualOb* gui = type->CreateGuiObject();
    if (!gui) return;
    has_features* features = v->features_of(gui);
    if (!features) {
        // Nobody adopts it: it goes.
        v->discard_visual(gui);
        return;
    }
    for (CPlug2* p : GetPlugs()) {
        // Outputs are skipped; the pin index, not the place in the plug list, finds the variable.
        if (!p->IsFeaturePlug() || p->GetDirection() == DR_OUT) continue;
        generic_feature* target = features->GetPinVariable(p->GetPinIndex());
        if (!target) continue;
        const CString text = p->GetHeldValueText();
        // Values travel as text and are converted to the target's type: "0" makes a bool false,
        // "2" true. Targets of other types keep their value.
        if (auto* t = dynamic_cast<variable_base<CString, MetaData_filename>*>(target))
            t->SetValue(text);
        else if (auto* b = dynamic_cast<variable_base<bool, MetaData_none>*>(target))
            b->SetValue(qv::parse_long32(text.c_str()) != 0);
        else if (auto* f = dynamic_cast<variable_base<float, MetaData_float>*>(target))
            f->SetValue(static_cast<float>(text_to_finite_double(text)));
    }
    v->adopt_child(visual, gui);
}

void CUG2::PopulateVisual(CVisualOb* visual) {
    document_visuals* v = current_document_visuals();
    if (!v || !visual) return;
    if (v->view_kind_of(visual) != VIEW_PANEL) CUG::PopulateVisual(visual);
    AddPanelContent(visual);
}
