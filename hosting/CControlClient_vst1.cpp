/*
 * Builds, once in the constructor, a table of labels and controls for a plug-in's parameters. Each
 * usable parameter supplies a default layout, the current widget factory makes the control from
 * it, and a name map makes the control showing its name. Everything created is flagged as owned by
 * its parent before it is added.
 */
#include "hosting/CControlClient_vst1.h"

#include "document/ParamMsgMap.h"
#include "document/parameter_vst.h"
#include "document/widget_factory.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "panel/CMyTextLabel.h"

#include <memory>
#include <optional>

CControlClient_vst1::CControlClient_vst1(Ctl_VST_Plugin* module) {
    SetFlags(VF_OWNED_BY_PARENT, true);
    add_label("Name", 0, 0);
    add_label("Value", 0, 1);
    add_label("Units", 0, 2);
    std::unique_ptr<GenericIterator<generic_parameter>> it(module->CreateParameterIterator());
    // Row 0 holds the headings, so the control with id n stands in row n + 1. Both advance only
    // for a parameter that got a control, which leaves no gaps.
    int row = 1, id = 0;
    for (it->First(); !it->IsDone(); it->Next()) {
        generic_parameter* p = it->CurrentItem();
        // The program pseudo-parameters are no parameter_vst.
        auto* own = dynamic_cast<parameter_vst*>(p);
        if (!own) continue;
        const CString name = own->GetName();
        if (name == "Program" || name == "Program Name") continue;
        // The default control, numbered by the table.
        std::optional<widget_layout> layout = own->DefaultControlLayout();
        widget_factory* factory = current_widget_factory();
        // The id has to be in the layout before the factory reads it. Without a layout or a
        // factory the parameter is passed over.
        CVisualOb* control = layout && factory ? (layout->id = id, factory->create(*layout, *own)) : nullptr;
        if (!control) continue;
        ++id;
        control->SetFlags(VF_OWNED_BY_PARENT, true);
        AddItem(control, row, 1);
        add_label(own->GetUnits(), row, 2);
        auto* map = new ParamMsgMap(own, MAP_NAME);
        map->SetFlags(VF_OWNED_BY_PARENT, true);
        // The map is a child but takes no cell; only the control it makes does. If it makes none,
        // the row keeps its control and units.
        AddChild(map, false);
        if (CVisualOb* shown = map->CreateDefaultControl()) {
            shown->SetFlags(VF_OWNED_BY_PARENT, true);
            AddItem(shown, row, 0);
        }
        ++row;
    }
}

CControlClient_vst1::~CControlClient_vst1() { CPaintObject::Close(); }

void CControlClient_vst1::add_label(const CString& text, int row, int column) {
    auto* label = new CMyTextLabel(text, CRect(), true);
    label->SetFlags(VF_OWNED_BY_PARENT, true);
    label->SetTextColor(0);
    AddItem(label, row, column);
}

void CControlClient_vst1::Paint(CDC* dc) {
    // The fill must come first, or it would cover what the group paints.
    FillBackBuffer(dc);
    CGroup::Paint(dc);
}
