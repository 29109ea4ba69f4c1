/*
 * Joins a widget and a module by feature index. In a new module, Setup makes a temporary widget
 * and adds a plug for each of its features. AddPanelContent later makes another widget for the
 * panel and connects its controls to the value holders of the plugs with the same index.
 * GetFeature goes the other way and describes a plug as a feature of the module.
 */
#include "panel_modules/control_ob.h"

#include "document/CPlugFeature.h"
#include "document/CVisualOb.h"
#include "document/control.h"
#include "document/has_features.h"
#include "framework/CArchive.h"
#include "panel/create_panel_control.h"

#include <algorithm>
#include <memory>

QV_IMPLEMENT_SERIAL(control_ob, control_ob_base, 1)

namespace {

std::vector<CPlugFeature3*> feature_plugs(const CUG& m) {
    std::vector<CPlugFeature3*> out;
    for (CPlug2* p : m.GetPlugs())
        if (auto* f = dynamic_cast<CPlugFeature3*>(p)) out.push_back(f);
    return out;
}

// The list or file-kind text of a value end; empty for the other types.
CString metadata_of(generic_feature* end) {
    // A null end fails both casts and so gives the empty text too.
    if (auto* list = dynamic_cast<variable_base<short, MetaData_enum>*>(end))
        return list->GetMetaData()->GetEnumList();
    if (auto* text = dynamic_cast<variable_base<CString, MetaData_filename>*>(end))
        return text->GetMetaData()->GetFileFilter();
    return CString();
}

} // namespace

control_ob::control_ob(Module_Info* type) : control_ob_base(type) {}

CVisualOb* control_ob::CreateControl() {
    return create_panel_control(GetControlKind());
}

void control_ob::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly, "panel objects are only read");
    control_ob_base::Serialize(ar);
    // Kept for stored patches; they mean nothing here.
    for (;;) {
        // The end mark stands alone, with no second or third value after it: 5, 1, 2, -1 is one
        // record and the end.
        int32_t first = 0;
        ar >> first;
        if (first == -1) break;
        int32_t second = 0, third = 0;
        ar >> second >> third;
    }
}

void control_ob::Setup(bool loaded) {
    control_ob_base::Setup(loaded);
    if (!loaded) add_feature_plugs();
}

void control_ob::add_feature_plugs() {
    std::unique_ptr<CVisualOb> widget(CreateControl());
    auto* features = dynamic_cast<has_features*>(widget.get());
    if (!features) return;
    int highest = -1;
    // Starting from -1 lets feature 0 through on a module without plugs. With plugs for 0 to 2 the
    // highest is 2, so the loop adds from 3 on, and running it again adds nothing twice.
    for (CPlugFeature3* p : feature_plugs(*this)) highest = std::max(highest, p->GetFeatureIndex());
    feature_iterator it(features);
    for (it.First(); !it.IsDone(); it.Next()) {
        if (it.Index() <= highest) continue;
        const feature_description& d = *it.CurrentItem();
        // A feature marked as output but without a control still gets an input plug.
        const bool output = d.has_control() && d.output;
        auto* plug = new CPlugFeature3(this, it.Index(), CString(), d.name, output ? DR_OUT : DR_IN, d.datatype,
                                       d.output, d.metadata);
        plug->CreateBoundVariable();
        AddPlug(plug);
    }
}

void control_ob::AddPanelContent(CVisualOb* visual) {
    if (!visual) return;
    CVisualOb* widget = CreateControl();
    if (!widget) return;
    if (auto* features = dynamic_cast<has_features*>(widget)) {
        for (CPlugFeature3* p : feature_plugs(*this)) {
            feature_description d;
            // A plug whose index this widget does not know stays unconnected and the rest go on.
            if (!features->GetFeature(p->GetFeatureIndex(), d)) continue;
            if (d.control && p->GetValueHolder()) d.control->Connect(p->GetValueHolder());
        }
    }
    visual->AdoptChild(widget, false);
}

void control_ob::PopulateVisual(CVisualOb* visual) {
    if (visual && visual->GetViewKind() != VIEW_PANEL) control_ob_base::PopulateVisual(visual);
    AddPanelContent(visual);
}

void control_ob::OnFeaturesChanged() {
    control_ob_base::OnFeaturesChanged();
    // False is passed even if the module was loaded, since true would skip the adding of plugs.
    Setup(false);
}

bool control_ob::GetFeature(int index, feature_description& d) {
    for (CPlugFeature3* p : feature_plugs(*this)) {
        if (p->GetFeatureIndex() != index) continue;
        generic_feature* end = p->GetValueHolder();
        const CString meta = metadata_of(end);
        if (p->GetDirection() == DR_OUT) {
            d.SetControl(p->GetName(), p->GetDatatype(), dynamic_cast<generic_control*>(end), meta);
            d.output = true;
        } else {
            d.SetVariable(p->GetName(), p->GetDatatype(), end, meta);
        }
        return true;
    }
    return false;
}
