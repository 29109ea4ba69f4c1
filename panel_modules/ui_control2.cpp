/*
 * Gives a panel control its feature plugs and, when one of its outputs is wired, copies the far
 * pin's value into the control. A new module creates the plugs in Setup; later feature changes
 * only update them.
 */
#include "panel_modules/ui_control2.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"

QV_IMPLEMENT_SERIAL(ui_control2, CControl, 1)

ui_control2::ui_control2(Module_Info* type) : CControl(type) {}

void ui_control2::Setup(bool loaded) {
    CControl::Setup(loaded);
    if (!loaded) CreateFeaturePlugs();
}

void ui_control2::OnFeaturesChanged() {
    CControl::OnFeaturesChanged();
    UpdateFeaturePlugs();
}

void ui_control2::OnLineConnected(CLine2* wire) {
    CPlug2* source = wire ? wire->GetSource() : nullptr;
    if (!source || source->GetOwner() != this || source->GetDirection() != DR_OUT ||
        source->GetDatatype() == DT_MIDI)
        return;
    CPlug2* other = wire->GetDestination();
    CPlug2* far = other ? other->GetModuleEnd() : nullptr;
    // A wire whose end resolves to nothing, or back to the source itself, leaves the control
    // unchanged.
    if (!far || far == source) return;
    SetHint(CString());
    RefreshValue();
    const CString value = other->GetValueText();
    // An empty value text leaves the slots as they are.
    if (!value.IsEmpty()) SetAllSlotsText(value);
    if (far->GetFlags() & IO_SETTING) {
        if (CPlug2* ignore = FindPlugByName("Ignore Program Change")) ignore->StoreValueText("1");
    }
}
