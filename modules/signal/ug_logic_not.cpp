/*
 * Inverts one logic signal by copying the level in value_ to the output until the input leaves its
 * hysteresis. kernel scans for that sample, moves the clock onto it and calls evaluate, which
 * flips the state, restarts the sleep countdown and announces the change.
 */
#include "modules/signal/ug_logic_not.h"

#include "modules/signal/logic_input.h"

#include <new>

ug_logic_not::ug_logic_not() {
    set_process(&ug_logic_not::process_not);
}

ug_base* ug_logic_not::create_instance() {
    return new (std::nothrow) ug_logic_not;
}

void ug_logic_not::open() {
    set_process(&ug_logic_not::process_not);
    ug_base::open();
}

void ug_logic_not::on_plug_state_change(uint32_t, connector*, state_type s) {
    reactivate();
    input_state_ = s;
    if (s == ST_RUN) {
        set_process(&ug_logic_not::process_not);
        reset_sleep_countdown();
    } else {
        evaluate();
    }
}

void ug_logic_not::evaluate() {
    if (!logic_input_update(get_plug(pn_signal_in)->GetSampleValue(), logic_)) return;
    value_ = logic_ ? logic_level::low : logic_level::high;
    set_process(&ug_logic_not::process_not);
    reset_sleep_countdown();
    get_plug(pn_signal_out)->TransmitState(clock, ST_STATIC);
}

void ug_logic_not::kernel(int offset, int count) {
    const uint32_t start = clock;
    int written_since_flip = count;
    int k = 0;
    while (k < count) {
        while (k < count && logic_input_holds(in_[offset + k], logic_)) out_[offset + k++] = value_;
        if (k == count) break;
        clock = start + static_cast<uint32_t>(k);
        evaluate();
        written_since_flip = count - k;
    }
    clock = start;
    // evaluate restarts the countdown at a flip, so only the samples written after the last one
    // count: a flip at k = 10 of 64 takes off 54.
    if (input_state_ != ST_RUN) {
        sleep_countdown -= written_since_flip;
        if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
    }
}
