/*
 * Creates the two sound-card modules and lists their pins, each tied to one buffer pointer of the
 * instance; the factories answer null when memory runs out.
 */
#include "shell/ug_soundcard.h"

#include <new>
#include <string>

ug_base* create_ug_soundcard_in() {
    return new (std::nothrow) ug_soundcard_in;
}

ug_base* create_ug_soundcard_out() {
    return new (std::nothrow) ug_soundcard_out;
}

ug_base* ug_soundcard_in::create_instance() {
    return create_ug_soundcard_in();
}

void ug_soundcard_in::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    // Pin names count from 1: buffers_[0] belongs to "1" and buffers_[11] to "12".
    for (int i = 0; i < channels; ++i) pins.audio_out(std::to_string(i + 1).c_str(), &buffers_[i]);
}

ug_soundcard_out::ug_soundcard_out() {
    // Added to the flags the base class has already set.
    flags |= UGF_VOICE_BARRIER;
}

ug_base* ug_soundcard_out::create_instance() {
    return create_ug_soundcard_out();
}

void ug_soundcard_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    for (int i = 0; i < channels; ++i)
        pins.audio_in(std::to_string(i + 1).c_str(), &buffers_[i]).flags(IO_NO_VOICE_MARKING);
}
