/*
 * Implements two bridges that differ in where the list value lives. The first holds it in a
 * variable of its own and refreshes it through QueryPlug when the module on "List Out" reports a
 * change. The second holds just a relay, so its two pins share one value and need no copying. Both
 * take over the driven list after a load.
 */
#include "panel_modules/ui_param_enum_in.h"

#include "document/CPlug2.h"
#include "framework/number_text.h"

QV_IMPLEMENT_SERIAL(ui_param_enum_in2, CUG, 1)
QV_IMPLEMENT_SERIAL(ui_param_enum_in_B, CUG, 1)

namespace {

// The list of the plug an output drives, as that plug's module shows it.
CString driven_list(const CUG& m) {
    // Found by name, and a module without that plug gets an empty list.
    CPlug2* out = m.FindPlugByName("List Out");
    return out ? out->GetEnumList() : CString();
}

} // namespace

ui_param_enum_in2::ui_param_enum_in2(Module_Info* type) : ui_param_bridge(type, pn_name) {}

ui_param_enum_in2::~ui_param_enum_in2() {
    // Has to happen here: value_ is destroyed before the base destructor runs, and the plug would
    // still point to it.
    ForgetSuppliedEnds();
}

generic_feature* ui_param_enum_in2::VariableOfPin(int pin_index) {
    return pin_index == pn_value ? &value_ : nullptr;
}

void ui_param_enum_in2::Setup(bool loaded) {
    ui_param_bridge::Setup(loaded);
    if (loaded) value_.SetEnumList(driven_list(*this));
}

void ui_param_enum_in2::QueryPlug(CPlug2* plug, CPlug2* origin, int code) {
    // A new wire asks from this module's own end too; only the far
    // module's plug knows its list and value.
    const bool from_far_end = origin && origin->GetOwner() != this && plug == FindPlugByName("List Out");
    // All other queries, including a list change asked from this module's own end, take the base's
    // path.
    if (!from_far_end || (code != QUERY_ENUM_LIST_CHANGED && code != QUERY_VALUE_CHANGED)) {
        ui_param_bridge::QueryPlug(plug, origin, code);
        return;
    }
    // The list goes in before the value, so the value is set against the new list. A value change
    // skips this line and updates the number alone.
    if (code == QUERY_ENUM_LIST_CHANGED) value_.SetEnumList(origin->GetEnumList());
    value_.SetValue(static_cast<short>(qv::parse_long32(origin->GetValueText().c_str())));
}

ui_param_enum_in_B::ui_param_enum_in_B(Module_Info* type) : ui_param_bridge(type, pn_name) {}

ui_param_enum_in_B::~ui_param_enum_in_B() {
    ForgetSuppliedEnds();
}

generic_feature* ui_param_enum_in_B::VariableOfPin(int pin_index) {
    // The same relay is handed out here as a variable and in ControlOfPin as a control, which is
    // what joins "Value" to "List Out".
    return pin_index == pn_value ? &list_ : nullptr;
}

generic_control* ui_param_enum_in_B::ControlOfPin(int pin_index) {
    return pin_index == pn_list_out ? &list_ : nullptr;
}

void ui_param_enum_in_B::Setup(bool loaded) {
    ui_param_bridge::Setup(loaded);
    // Comes after the base set-up and fills the relay's metadata, where the first kind sets the
    // list on its own variable.
    if (loaded) list_.GetMetaData()->SetEnumList(driven_list(*this));
}
