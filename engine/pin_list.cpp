#include "engine/pin_list.h"

pin_list::pin pin_list::append(const CString& name, int32_t direction, int32_t datatype, void* variable,
                               float** buffer) {
    pins_.emplace_back(variable, pin_value_type::none, name, direction, datatype, CString(), CString(), 0,
                       CString(), buffer);
    return pin(pins_, pins_.size() - 1);
}

pin_list::pin& pin_list::pin::default_text(const CString& text) {
    object().default_ = text;
    return *this;
}

pin_list::pin& pin_list::pin::range(const CString& text) {
    object().range_text_ = text;
    return *this;
}

pin_list::pin& pin_list::pin::list(const CString& text) {
    object().range_text_ = text;
    return *this;
}

pin_list::pin& pin_list::pin::hint(const CString& text) {
    object().hint_ = text;
    return *this;
}

pin_list::pin& pin_list::pin::flags(int32_t bits) {
    InterfaceObject& o = object();
    o.flags_ = bits;
    o.apply_audio_input_rule();
    return *this;
}

pin_list::pin pin_list::audio_in(const CString& name, float** buffer) {
    return append(name, DR_IN, DT_AUDIO, nullptr, buffer);
}

pin_list::pin pin_list::audio_out(const CString& name, float** buffer) {
    return append(name, DR_OUT, DT_AUDIO, nullptr, buffer);
}

pin_list::pin pin_list::audio_in(const CString& name, BaseInputArray* inputs) {
    return append(name, DR_IN, DT_AUDIO, inputs, nullptr);
}

pin_list::pin pin_list::enum_in(const CString& name, int16_t* value) {
    return append(name, DR_IN, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::enum_out(const CString& name, int16_t* value) {
    return append(name, DR_OUT, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::enum_param(const CString& name, int16_t* value) {
    return append(name, DR_PARAMETER, DT_ENUM, value, nullptr);
}

pin_list::pin pin_list::bool_in(const CString& name, bool* value) {
    return append(name, DR_IN, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::bool_out(const CString& name, bool* value) {
    return append(name, DR_OUT, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::bool_param(const CString& name, bool* value) {
    return append(name, DR_PARAMETER, DT_BOOL, value, nullptr);
}

pin_list::pin pin_list::float_in(const CString& name, float* value) {
    return append(name, DR_IN, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::float_out(const CString& name, float* value) {
    return append(name, DR_OUT, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::float_param(const CString& name, float* value) {
    return append(name, DR_PARAMETER, DT_FLOAT, value, nullptr);
}

pin_list::pin pin_list::double_param(const CString& name, double* value) {
    return append(name, DR_PARAMETER, DT_DOUBLE, value, nullptr);
}

pin_list::pin pin_list::text_in(const CString& name, CString* value) {
    return append(name, DR_IN, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::text_out(const CString& name, CString* value) {
    return append(name, DR_OUT, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::text_param(const CString& name, CString* value) {
    return append(name, DR_PARAMETER, DT_TEXT, value, nullptr);
}

pin_list::pin pin_list::midi_in(const CString& name, midi_input* value) {
    return append(name, DR_IN, DT_MIDI, value, nullptr);
}

pin_list::pin pin_list::midi_out(const CString& name, midi_output* value) {
    return append(name, DR_OUT, DT_MIDI, value, nullptr);
}

pin_list::pin pin_list::container_io(const CString& name) {
    return append(name, DR_CONTAINER_IO, DT_AUDIO, nullptr, nullptr);
}

pin_list::pin pin_list::unbound(const CString& name, int32_t direction, int32_t datatype) {
    return append(name, direction, datatype, nullptr, nullptr);
}
