/*
 * Declares a signal input, two audio outputs and a test-point count, then goes to sleep as it
 * opens, so the code here computes no samples.
 */
#include "modules/midi_play/UFreqResp.h"

#include <new>

ug_base* UFreqResp::create_instance() {
    return new (std::nothrow) UFreqResp;
}

void UFreqResp::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in").default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_out("Osc Freq");
    pins.audio_out("Flt Freq");
    pins.double_param("Number of test points", &test_points_).default_text("20");
}

void UFreqResp::open() {
    ug_base::open();
    set_process(&ug_base::process_sleep);
}
