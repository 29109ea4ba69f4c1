// The pins a library's module lists (opcode 6) and the text-pin records
// through which it reads its text plugs.
#include "hosting/ug_plugin.h"

#include "engine/UPlug.h"
#include "hosting/Module_Info_Plugin.h"

#include <cstring>

namespace {

// Every pin flag bit a pin may carry; the rest of a library's word is noise.
constexpr int32_t upl_known_pin_flags = 0x3FFFF;

bool upl_known_direction(intptr_t d) {
    return d >= DR_IN && d <= DR_PARAMETER;
}

// The data types of pins (DT_VST_PARAM is a parameter's, never a pin's).
bool upl_known_datatype(intptr_t t) {
    return t >= DT_ENUM && t <= DT_LAST && t != DT_VST_PARAM;
}

// A text of the module's pin record, copied now: a null is empty and a text
// without its end within the bound is cut there.
CString upl_record_text(const char* text) {
    if (!text) return CString();
    return CString(text, static_cast<int>(::strnlen(text, Module_Info_Plugin::max_text_bytes)));
}

} // namespace

void ug_plugin::list_interface(InterfaceObjectArray& pins) {
    refusal_ = CString();
    if (!instance().record) {
        list_placeholder_pins(pins);
        return;
    }
    int engine_pins = 0;
    for (int pin = 0; pin < max_pins; ++pin)
        if (!list_module_pin(pins, pin, engine_pins)) return;
    qvm_pin more{};
    if (dispatch(6, max_pins, 0, &more))
        refusal_ = CString::Formatted("it lists more than %d pins", max_pins);
}

void ug_plugin::list_placeholder_pins(InterfaceObjectArray& pins) const {
    for (int i = 0; i < placeholder_pins; ++i)
        pins.emplace_back(nullptr, pin_value_type::none, "", DR_CONTAINER_IO, DT_AUDIO, "0", "",
                          IO_RENAME | IO_VARIABLE, "", nullptr);
}

// False at the end of the list, and at a pin the type may not have.
bool ug_plugin::list_module_pin(InterfaceObjectArray& pins, int pin, int& engine_pins) {
    qvm_pin r{};
    if (!dispatch(6, pin, 0, &r)) return false;
    if (!upl_known_direction(r.direction)) {
        refusal_ = CString::Formatted("pin %d has the unknown direction %lld", pin,
                                      static_cast<long long>(r.direction));
        return false;
    }
    if (!upl_known_datatype(r.datatype)) {
        refusal_ = CString::Formatted("pin %d has the unknown data type %lld", pin,
                                      static_cast<long long>(r.datatype));
        return false;
    }
    const auto direction = static_cast<int32_t>(r.direction);
    const auto datatype = static_cast<int32_t>(r.datatype);
    int32_t flags = static_cast<int32_t>(r.flags) & upl_known_pin_flags;
    // Many wires need an input array of ours as the plug's data; only a
    // MIDI input keeps such wires without one.
    if (datatype != DT_MIDI) flags &= ~IO_MULTI_INPUT;
    const CString range = upl_record_text(r.range_text);

    // Text and MIDI plugs keep storage of their own: the module cannot hold
    // our objects. An audio pin's variable is the module's float pointer.
    void* variable =
        datatype == DT_TEXT || datatype == DT_MIDI || datatype == DT_AUDIO ? nullptr : r.variable;
    float** buffer = datatype == DT_AUDIO ? static_cast<float**>(r.variable) : nullptr;
    pins.emplace_back(variable, pin_value_type::none, upl_record_text(r.name), direction, datatype,
                      upl_record_text(r.default_text), range, flags, "", buffer);

    const bool engine_pin = !(flags & IO_UI_FEATURE) || (flags & IO_PATCH_STORE);
    if (!engine_pin) return true;
    if (datatype == DT_TEXT)
        note_text_pin(engine_pins, static_cast<const char**>(r.variable),
                      flags & IO_FILENAME ? range : CString());
    ++engine_pins;
    return true;
}

// --- text-pin records ----------------------------------------------------------

ug_plugin::text_pin* ug_plugin::text_record(int plug) const {
    for (const auto& r : text_pins_)
        if (r->plug == plug) return r.get();
    return nullptr;
}

const char* const* ug_plugin::text_variable(int plug) const {
    const text_pin* r = text_record(plug);
    return r ? r->variable : nullptr;
}

void ug_plugin::note_text_pin(int number, const char** variable, const CString& file_kind) {
    text_pin* r = text_record(number);
    if (!r) {
        // Once the plugs exist, only their own records are kept.
        if (plug_count() > 0) return;
        text_pins_.push_back(std::make_unique<text_pin>());
        r = text_pins_.back().get();
        r->plug = number;
        r->variable = &r->own_word;
    }
    const char** now = variable ? variable : &r->own_word;
    if (r->variable != now) {
        if (r->pointed) *r->variable = nullptr;
        r->pointed = false;
        r->variable = now;
    }
    r->file_kind = file_kind;
}

void ug_plugin::ensure_text_records() {
    // Records of numbers that are no text plug go.
    for (size_t i = text_pins_.size(); i-- > 0;) {
        const UPlug* p = plug_at(text_pins_[i]->plug);
        if (p && p->datatype == DT_TEXT) continue;
        if (text_pins_[i]->pointed) *text_pins_[i]->variable = nullptr;
        text_pins_.erase(text_pins_.begin() + static_cast<long>(i));
    }
    for (int i = 0; i < plug_count(); ++i) {
        UPlug* p = get_plug(i);
        if (p->datatype != DT_TEXT || text_record(i)) continue;
        text_pins_.push_back(std::make_unique<text_pin>());
        text_pin& r = *text_pins_.back();
        r.plug = i;
        r.variable = &r.own_word;
    }
    for (const auto& r : text_pins_) refresh_text(*get_plug(r->plug));
}

void ug_plugin::release_text_records() {
    for (const auto& r : text_pins_)
        if (r->pointed) *r->variable = nullptr;
    text_pins_.clear();
}

void ug_plugin::refresh_text(UPlug& plug) {
    text_pin* r = text_record(plug.GetIndex());
    if (!r || plug.datatype != DT_TEXT || !plug.data) return;
    const CString& text = *static_cast<const CString*>(plug.data);
    r->copy.assign(text.c_str(), static_cast<size_t>(text.GetLength()));
    *r->variable = r->copy.c_str();
    r->pointed = true;
}
