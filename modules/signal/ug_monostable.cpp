/*
 * Turns a rising edge of the input into a pulse of set length, tracked by out_level_ and
 * pulse_end_. process_main scans each block and moves the clock to the sample of an edge or of the
 * pulse's end, so that on_input_edge and end_pulse act and announce at that sample.
 */
#include "modules/signal/ug_monostable.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "modules/signal/logic_input.h"

#include <new>

ug_monostable::ug_monostable() {
    set_process(&ug_monostable::process_main);
}

ug_base* ug_monostable::create_instance() {
    return new (std::nothrow) ug_monostable;
}

void ug_monostable::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &in_).default_text("0");
    pins.audio_in("Pulse Length", &length_).default_text("0.1").hint("10 Volt = 1 Second");
    pins.audio_out("Signal Out", &out_);
}

void ug_monostable::on_plug_state_change(uint32_t, connector* c, state_type s) {
    reactivate();
    // A change of the length wakes the module but goes no further: the length is read once, when a
    // pulse starts.
    if (c->destination != get_plug(pn_signal_in)) return;
    input_state_ = s;
    if (s == ST_RUN)
        set_process(&ug_monostable::process_main);
    else
        on_input_edge();
}

void ug_monostable::on_input_edge() {
    if (!logic_input_update(get_plug(pn_signal_in)->GetSampleValue(), logic_)) return;
    if (!logic_ || pulse_running()) return;
    out_level_ = logic_level::high;
    set_process(&ug_monostable::process_main);
    reset_sleep_countdown();
    get_plug(pn_signal_out)->TransmitState(clock, ST_STATIC);
    const QvAudioMaster* e = get_engine();
    double length = static_cast<double>(get_plug(pn_pulse_length)->GetSampleValue()) * e->GetSampleRate();
    // Written so that NaN, zero and negative lengths become one sample too. A length sample of
    // 0.01 at 44100 Hz gives 441 samples.
    if (!(length > 1.0)) length = 1.0;
    if (length > longest_pulse) length = longest_pulse;
    const auto samples = static_cast<uint32_t>(length);
    pulse_end_ = clock + samples;
    if (samples > static_cast<uint32_t>(e->sub_block_size()))
        post_function_event<&ug_monostable::end_pulse_call>(pulse_end_);
}

void ug_monostable::end_pulse() {
    out_level_ = 0;
    pulse_end_ = 0xFFFFFFFFu;
    set_process(&ug_monostable::process_main);
    reset_sleep_countdown();
    get_plug(pn_signal_out)->TransmitState(clock, ST_STATIC);
}

// The scanning routine may have ended the pulse already.
void ug_monostable::end_pulse_call() {
    if (pulse_running() && clock == pulse_end_) end_pulse();
}

void ug_monostable::process_main(int offset, int count) {
    const uint32_t start = clock;
    int k = 0;
    while (k < count) {
        int limit = count;
        if (pulse_running()) {
            // The unsigned difference stays right when the clock wraps past 2^32 before the pulse
            // ends.
            const uint32_t to_end = pulse_end_ - clock;
            if (to_end < static_cast<uint32_t>(count - k)) limit = k + static_cast<int>(to_end);
        }
        const int from = k;
        while (k < limit && logic_input_holds(in_[offset + k], logic_)) out_[offset + k++] = out_level_;
        clock += static_cast<uint32_t>(k - from);
        if (input_state_ != ST_RUN) {
            sleep_countdown -= k - from;
            if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
        }
        // The end goes first: an edge at the same sample still fails the hold test in the next
        // round and starts a new pulse.
        if (pulse_running() && clock == pulse_end_)
            end_pulse();
        else if (k < limit)
            on_input_edge(); // the sample at k crosses; the next scan writes it
    }
    clock = start;
}
