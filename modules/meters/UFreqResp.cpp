/*
 * Lists the pins, fetches the document's first display array on opening and then puts the module
 * to sleep.
 */
#include "modules/meters/UFreqResp.h"

#include "engine/dsp_document_module.h"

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
    dsp_document_module* doc = get_document_module();
    // Without a document the table is null, so users of result_table() must check it.
    result_table_ = doc ? doc->GetDisplayArray(0) : nullptr;
    set_process(&ug_base::process_sleep);
}
