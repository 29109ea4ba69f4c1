/*
 * Looks up a GUI plug's pin description in its module type's GUI pin list, falling back to a
 * shared description without an owner, a fitting type or a valid index.
 */
#include "document/CPlugGui.h"

#include "document/CUG.h"
#include "engine/Module_Info.h"

QV_IMPLEMENT_SERIAL(CPlugGui, CPlug2, 1)

const InterfaceObject& CPlugGui::GetPinDescription() const {
    auto* type = dynamic_cast<Module_Info2*>(GetOwner() ? GetOwner()->GetModuleType() : nullptr);
    if (!type || GetPinIndex() < 0) return fallback_pin_description();
    const InterfaceObjectArray& pins = type->GetGuiPinList();
    const auto k = static_cast<size_t>(GetPinIndex());
    return k < pins.size() ? pins[k] : fallback_pin_description();
}
