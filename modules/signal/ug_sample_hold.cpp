/*
 * Finds both edges of the hold signal with a single flag and fills the output with the last sample
 * taken. The static routine runs the same loop and then counts down to sleep. Flag and held value
 * outlive the block, so an edge that falls between two blocks is still seen.
 */
#include "modules/signal/ug_sample_hold.h"

#include "engine/connector.h"

#include <new>

ug_sample_hold::ug_sample_hold() {
    set_process(&ug_sample_hold::sh_stream);
}

ug_base* ug_sample_hold::create_instance() {
    return new (std::nothrow) ug_sample_hold;
}

void ug_sample_hold::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Audio", &audio_).default_text("8").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Hold", &hold_).default_text("8").hint("Freezes input signal on leading edge");
    pins.audio_out("Output", &out_).default_text("0");
}

void ug_sample_hold::open() {
    ug_base::open();
    set_process(&ug_sample_hold::sh_stream);
}

void ug_sample_hold::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    if (c->destination == get_plug(pn_hold)) get_plug(pn_output)->TransmitState(time, s);
    if (get_plug(pn_audio)->state == ST_RUN || get_plug(pn_hold)->state == ST_RUN)
        set_process(&ug_sample_hold::sh_stream);
    else
        set_process(&ug_sample_hold::sh_static);
    reset_sleep_countdown();
}

void ug_sample_hold::sh_stream(int offset, int count) {
    bool armed = armed_;
    float held = held_;
    for (int i = offset; i < offset + count; ++i) {
        // Armed waits for a value above 0, disarmed for one that is not. Hold values 0, 0.2, 0.2,
        // 0, 0.1 therefore take audio at the second and fifth samples.
        if ((hold_[i] > 0.0f) == armed) {
            if (armed) held = audio_[i];
            armed = !armed;
        }
        out_[i] = held;
    }
    armed_ = armed;
    held_ = held;
}

void ug_sample_hold::sh_static(int offset, int count) {
    sh_stream(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}
