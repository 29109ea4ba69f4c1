/*
 * Hands the module's own value ends to its plugs, ties the "Name" relay to the parameter of the
 * patch-memory plug, and takes the ends back before they are destroyed.
 */
#include "panel_modules/ui_param_bridge.h"

#include "document/CPatchManager.h"
#include "document/CPlugFeature.h"
#include "document/PatchParameter.h"

// Each kind passes the index of its own "Name" pin, which PrepareFeaturePlug compares against.
ui_param_bridge::ui_param_bridge(Module_Info* type, int name_pin) : CUG(type), name_pin_(name_pin) {}

ui_param_bridge::~ui_param_bridge() {
    ForgetSuppliedEnds();
}

void ui_param_bridge::PrepareFeaturePlug(int pin_index, CPlug2* plug) {
    if (!plug) return;
    if (pin_index == name_pin_) {
        plug->SetFeatureVariable(&name_);
        return;
    }
    if (generic_feature* v = VariableOfPin(pin_index)) plug->SetFeatureVariable(v);
    if (generic_control* c = ControlOfPin(pin_index)) plug->SetFeatureControl(c);
}

void ui_param_bridge::Setup(bool loaded) {
    CUG::Setup(loaded);
    CPlug2* plug = PatchMemoryPlug();
    // If the plug, the manager or the parameter is missing, the relay stays unbound.
    CPatchManager* manager = plug ? GetPatchManager() : nullptr;
    // The plug's own set-up made its parameter; a stored file naming
    // another plug there gets none made for it here.
    if (PatchParameter_base* p = manager ? manager->FindByPlug(plug) : nullptr) name_.Connect(p->GetNameVariable());
}

void ui_param_bridge::ForgetSuppliedEnds() {
    for (CPlug2* p : GetPlugs()) {
        auto* f = dynamic_cast<CPlugFeature4*>(p);
        // Plugs that made their own ends keep them; the others point into this module and are
        // cleared on both sides.
        if (!f || f->OwnsEnds()) continue;
        f->SetFeatureVariable(nullptr);
        f->SetFeatureControl(nullptr);
    }
}
