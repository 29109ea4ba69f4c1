// Host opcodes on the module's plugs: values as text and as numbers,
// choice lists, GUI-side pins added and plugs removed. Every plug index is
// checked; a GUI-side pin's value is the value end it holds (an input's
// variable, or the variable an output's control is bound to).
#include "hosting/CPlugin2.h"

#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/document_services.h"
#include "document/value_text.h"
#include "document/variable.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using cp2_enum = variable_base<short, MetaData_enum>;
using cp2_int = variable_base<int, MetaData_none>;
using cp2_bool = variable_base<bool, MetaData_none>;
using cp2_float = variable_base<float, MetaData_float>;
using cp2_text_variable = variable_base<CString, MetaData_filename>;

// Reads at most max_text_bytes, so text with no terminator in that range is cut there. A null
// pointer gives an empty string.
CString cp2_text(const void* text) {
    const auto* t = static_cast<const char*>(text);
    return t ? CString(t, static_cast<int>(::strnlen(t, CPlugin2::max_text_bytes))) : CString();
}

// An input's own variable comes first, then the feature a connected control leads to. None for a
// plug that is no feature plug or whose control is unconnected; callers then work with the plug's
// own text. The plug must not be null.
generic_feature* cp2_bound_value(const CPlug2* p) {
    if (!p->IsFeaturePlug()) return nullptr;
    if (generic_feature* v = p->GetFeatureVariable()) return v;
    generic_control* c = p->GetFeatureControl();
    return c && c->IsConnected() ? c->GetFeature() : nullptr;
}

// None for an index outside the plug list.
CPlug2* cp2_plug(const CUG& m, intptr_t index) {
    // The range is tested at full width before the cast: a 64-bit index of 4294967296 would
    // otherwise narrow to 0 and name the first plug.
    return index >= 0 && index < m.GetPlugCount() ? m.GetPlugAt(static_cast<int>(index)) : nullptr;
}

// With no enum, int or bool value bound, plugs of these types exchange their number as a float in
// plug_number and set_plug_number.
bool cp2_is_float(int datatype) {
    return datatype == DT_FLOAT || datatype == DT_DOUBLE || datatype == DT_AUDIO;
}

bool cp2_gui_pin_datatype(intptr_t datatype) {
    switch (datatype) {
    case DT_ENUM:
    case DT_TEXT:
    case DT_BOOL:
    case DT_FLOAT:
    case DT_INT:
        return true;
    default:
        return false;
    }
}

} // namespace

// Null text leaves the plug as it is, while an empty string is stored as a value.
intptr_t CPlugin2::set_plug_text(intptr_t plug, const void* text) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p || !text) return 0;
    const CString t = cp2_text(text);
    if (p->IsFeaturePlug() && !p->GetFeatureVariable()) {
        // An output: through its control to what it drives.
        p->StoreValueText(t);
        // The plug's own text is already stored, so it keeps the value even when the control
        // drives nothing.
        if (generic_feature* bound = cp2_bound_value(p)) set_feature_value_text(bound, t);
        return 0;
    }
    p->SetValueText(t);
    return 0;
}

// The address points into value_text_, so the caller must copy the text before the next call here
// replaces it. A bad index gives 0 and leaves the earlier text in place.
intptr_t CPlugin2::plug_value_text(intptr_t plug) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p) return 0;
    generic_feature* bound = cp2_bound_value(p);
    value_text_ = (bound ? feature_value_text(bound) : p->GetValueText()).str();
    return reinterpret_cast<intptr_t>(value_text_.c_str());
}

intptr_t CPlugin2::add_gui_pin(intptr_t direction, intptr_t datatype, const void* name) {
    if ((direction != DR_IN && direction != DR_OUT) || !cp2_gui_pin_datatype(datatype)) return 0;
    // After every plug, so the plugs the instance knows keep their places.
    int pin = static_cast<int>(GetModuleType() ? GetModuleType()->GetPinList().size() : 0);
    // Takes the larger of the type's pin count and the highest pin index in use plus one: with 4
    // pins in the type and a plug at index 6, the new pin is 7.
    for (const CPlug2* p : GetPlugs()) pin = std::max(pin, p->GetPinIndex() + 1);
    // 32767 is the last number accepted. Nothing has been made yet, so a refusal changes nothing.
    if (pin > INT16_MAX) return 0;
    auto* added = new CPlugFeature4(this, -1, pin, CString(), cp2_text(name), static_cast<int>(direction),
                                    static_cast<int>(datatype), CString());
    AddPlug(added);
    added->CreateFeatureAddin();
    return 0;
}

intptr_t CPlugin2::make_patch_parameter(intptr_t plug) {
    CPlug2* p = cp2_plug(*this, plug);
    CPatchManager* manager = p ? GetPatchManager() : nullptr;
    if (manager) manager->GetPatchParameter(p);
    return 0;
}

// Writes four bytes, an int32 or a float. The return value is 0 either way, so the caller has to
// know the plug's type to read them. A bad index leaves result untouched.
intptr_t CPlugin2::plug_number(intptr_t plug, void* result) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p || !result) return 0;
    generic_feature* v = cp2_bound_value(p);
    int32_t whole = 0;
    float real = 0;
    bool is_real = false;
    // A cast of a null v gives null as well, so a plug with nothing bound falls through to the
    // branches that parse its text.
    if (auto* e = dynamic_cast<cp2_enum*>(v)) {
        whole = e->GetValue();
    } else if (auto* n = dynamic_cast<cp2_int*>(v)) {
        whole = n->GetValue();
    } else if (auto* b = dynamic_cast<cp2_bool*>(v)) {
        whole = b->GetValue() ? 1 : 0;
    } else if (auto* f = dynamic_cast<cp2_float*>(v)) {
        real = f->GetValue();
        is_real = true;
    } else if (cp2_is_float(p->GetDatatype())) {
        real = static_cast<float>(text_to_finite_double(p->GetValueText()));
        is_real = true;
    } else {
        whole = text_to_int(p->GetValueText());
        // Brings text to the same 0 or 1 a bound bool gives: "5" becomes 1.
        if (p->GetDatatype() == DT_BOOL) whole = whole != 0 ? 1 : 0;
    }
    if (is_real)
        std::memcpy(result, &real, sizeof real);
    else
        std::memcpy(result, &whole, sizeof whole);
    return 0;
}

// The bound value's type decides which argument counts: whole numbers come from value, floats from
// opt.
intptr_t CPlugin2::set_plug_number(intptr_t plug, intptr_t value, float opt) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p) return 0;
    generic_feature* v = cp2_bound_value(p);
    const auto whole = static_cast<int32_t>(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX));
    if (auto* e = dynamic_cast<cp2_enum*>(v)) {
        // Saturates instead of wrapping: 40000 is stored as 32767, where a plain cast would give
        // -25536.
        e->SetValue(static_cast<short>(std::clamp(whole, -32768, 32767)));
    } else if (auto* n = dynamic_cast<cp2_int*>(v)) {
        n->SetValue(whole);
    } else if (auto* b = dynamic_cast<cp2_bool*>(v)) {
        b->SetValue(whole != 0);
    } else if (cp2_is_float(p->GetDatatype()) || dynamic_cast<cp2_float*>(v)) {
        // A NaN or an infinity is dropped and the plug keeps its old value.
        if (!std::isfinite(opt)) return 0;
        if (auto* f = dynamic_cast<cp2_float*>(v))
            f->SetValue(opt);
        else
            p->SetValueText(double_to_text(opt));
    } else {
        p->SetValueText(int_to_text(p->GetDatatype() == DT_BOOL ? (whole != 0 ? 1 : 0) : whole));
    }
    return 0;
}

// Takes effect on inputs whose variable is an enum or a text; for other variables even the plug's
// own list text stays as it was.
intptr_t CPlugin2::set_plug_list(intptr_t plug, const void* text) {
    auto* p = dynamic_cast<CPlugFeature4*>(cp2_plug(*this, plug));
    if (!p || p->GetDirection() != DR_IN || !text) return 0;
    const CString list = cp2_text(text);
    if (auto* e = dynamic_cast<cp2_enum*>(p->GetFeatureVariable())) {
        // The plug and the variable's metadata each get the list, so both must be set together or
        // they would disagree.
        p->SetListText(list);
        e->GetMetaData()->SetEnumList(list);
    } else if (auto* t = dynamic_cast<cp2_text_variable*>(p->GetFeatureVariable())) {
        p->SetListText(list);
        t->GetMetaData()->SetFileFilter(list);
    }
    return 0;
}

intptr_t CPlugin2::plug_list_utf16(intptr_t plug, intptr_t units, void* buffer) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p) return 0;
    const std::u16string list = p->GetEnumList().to_utf16();
    // A size query, answered before buffer is looked at: a list of 5 units gives 6, with room for
    // the terminator.
    if (units == 0) return static_cast<intptr_t>(list.size()) + 1;
    if (units < 0 || !buffer) return 0;
    // One unit is kept for the terminator: with units 4, a longer list is cut to 3 units and a 0.
    // The count is in char16_t, not bytes.
    const size_t n = std::min(list.size(), static_cast<size_t>(units - 1));
    auto* out = static_cast<char16_t*>(buffer);
    std::memcpy(out, list.data(), n * sizeof(char16_t));
    out[n] = 0;
    return 0;
}

// The engine's plugs follow the module's: it is stopped around the change.
intptr_t CPlugin2::remove_plug(intptr_t plug) {
    CPlug2* p = cp2_plug(*this, plug);
    if (!p) return 0;
    application_services* app = GetApplication();
    const bool running = app && app->IsEngineRunning();
    if (running) app->StopEngine();
    // An engine that would not stop may still be using the plug, so nothing is removed.
    if (running && app->IsEngineRunning()) return 0;
    RemovePlug(p);
    // An engine that was idle before the call stays idle.
    if (running) app->RestartEngine();
    return 0;
}
