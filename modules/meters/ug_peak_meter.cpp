/*
 * Sets the peak mode and lists the pins; the metering is inherited, fed through the bound members
 * signal_ and response_ and steered by mode_.
 */
#include "modules/meters/ug_peak_meter.h"

#include <new>

ug_peak_meter::ug_peak_meter() {
    mode_ = mode_peak;
}

ug_base* ug_peak_meter::create_instance() {
    return new (std::nothrow) ug_peak_meter;
}

void ug_peak_meter::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING).hint("Input signal");
    pins.enum_in("Response", &response_).default_text("0").list("Decibel, Linear");
    list_midi_placeholders(pins);
}
