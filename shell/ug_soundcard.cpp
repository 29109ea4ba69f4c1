#include "shell/ug_soundcard.h"

#include <new>
#include <string>

namespace {

void list_channels(InterfaceObjectArray& pins, float** buffers, int count, int32_t direction, int32_t flags) {
    for (int i = 0; i < count; ++i)
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, std::to_string(i + 1).c_str(), direction,
                          DT_AUDIO, "", "", flags, "", &buffers[i]);
}

} // namespace

ug_base* create_ug_soundcard_in() {
    return new (std::nothrow) ug_soundcard_in;
}

ug_base* create_ug_soundcard_out() {
    return new (std::nothrow) ug_soundcard_out;
}

ug_base* ug_soundcard_in::create_instance() {
    return create_ug_soundcard_in();
}

void ug_soundcard_in::list_interface(InterfaceObjectArray& pins) {
    list_channels(pins, buffers_, channels, DR_OUT, 0);
}

ug_soundcard_out::ug_soundcard_out() {
    flags |= UGF_VOICE_BARRIER;
}

ug_base* ug_soundcard_out::create_instance() {
    return create_ug_soundcard_out();
}

void ug_soundcard_out::list_interface(InterfaceObjectArray& pins) {
    list_channels(pins, buffers_, channels, DR_IN, IO_NO_VOICE_MARKING);
}
