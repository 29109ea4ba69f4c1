#pragma once
// ug_peak_meter ("Peak Meter"): the largest sample of each update interval
// as a meter position (ug_led::peak_position), falling at most 20 per
// update. The timer stops once the meter has settled on a
// still input.
//
// Engine's thread, except display_value.

#include "modules/meters/ug_led.h"

class ug_peak_meter : public ug_led {
public:
    enum pin : int { pn_signal_in, pn_response, pn_midi_in, pn_midi_out };
    enum response_t : int16_t { response_decibel = 0, response_linear = 1 };

    ug_peak_meter();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};
