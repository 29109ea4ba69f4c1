/*
 * Evaluates a logic function of any number of inputs at each sample where one of them changes.
 * process_gate tracks the logic state of every input, and update_output asks truth() for the new
 * result and announces it if it differs. The output level is held in output_ and written to every
 * sample. Once no input streams, the gate keeps writing until its countdown runs out, then sleeps.
 */
#include "modules/signal/ug_logic_gate.h"

#include "engine/connector.h"
#include "modules/signal/logic_input.h"

#include <new>

ug_logic_gate::ug_logic_gate() {
    set_process(&ug_logic_gate::process_gate);
}

void ug_logic_gate::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_out("Output", &out_);
    pins.audio_in("Input").flags(IO_AUDIO_INPUT | IO_AUTODUPLICATE | IO_VARIABLE);
}

void ug_logic_gate::count_stream_plugs() {
    ug_base::count_stream_plugs();
    const auto n = static_cast<size_t>(audio_inputs);
    // All three arrays have one entry per audio input; entry i belongs to plug i + 1, since plug 0
    // is the output.
    logic_.assign(n, 0);
    stream_.assign(n, ST_STOP);
    read_.assign(n, nullptr);
}

void ug_logic_gate::open() {
    ug_base::open();
    // Inputs are plugs 1..n; their blocks are fixed once wired.
    for (size_t i = 0; i < read_.size(); ++i) {
        const int plug = static_cast<int>(i) + 1;
        read_[i] = plug < plug_count() ? get_plug(plug)->GetSamplePtr() : nullptr;
    }
    post_function_event<&ug_logic_gate::update_now>(clock);
}

void ug_logic_gate::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const int input = c->destination->GetIndex() - 1;
    if (input < 0 || input >= input_count()) return;
    stream_[static_cast<size_t>(input)] = s;
    // Recomputed over all inputs, so the gate stays awake while any of them runs: if input 0 is in
    // ST_RUN and input 1 turns static, the largest is still ST_RUN. Only the input of this event
    // can count as static; older static entries drop to ST_STOP.
    largest_stream_ = ST_STOP;
    for (size_t i = 0; i < stream_.size(); ++i) {
        if (static_cast<int>(i) != input && stream_[i] == ST_STATIC) stream_[i] = ST_STOP;
        if (stream_[i] > largest_stream_) largest_stream_ = stream_[i];
    }
    set_process(&ug_logic_gate::process_gate);
}

int ug_logic_gate::high_inputs() const {
    int n = 0;
    // Entries are 0 or 1, so the sum is the number of high inputs.
    for (uint8_t s : logic_) n += s;
    return n;
}

bool ug_logic_gate::update_output(uint32_t t) {
    const float value = truth() ? logic_level::high : logic_level::low;
    // An input may change without altering the result; then nothing is announced and the countdown
    // is not restarted.
    if (value == output_) return false;
    output_ = value;
    get_plug(pn_output)->TransmitState(t, ST_STATIC);
    reset_sleep_countdown();
    set_process(&ug_logic_gate::process_gate);
    return true;
}

void ug_logic_gate::process_gate(int offset, int count) {
    const uint32_t start = clock;
    int written_since_change = count;
    for (int k = 0; k < count; ++k) {
        bool changed = false;
        for (size_t i = 0; i < logic_.size(); ++i) {
            if (!read_[i]) continue;
            bool state = logic_[i] != 0;
            if (logic_input_update(read_[i][offset + k], state)) {
                logic_[i] = state;
                changed = true;
            }
        }
        if (changed) {
            // Announcements and the countdown belong to this sample.
            clock = start + static_cast<uint32_t>(k);
            // The countdown restarted at sample k, so only samples from there on count against it:
            // a change at k = 10 in a block of 64 leaves 54. A later change in the block replaces
            // the figure, and with none the whole block counts.
            if (update_output(clock)) written_since_change = count - k;
        }
        // Written after the update, so the sample that brings the change already carries the new
        // level.
        out_[offset + k] = output_;
    }
    clock = start;
    if (largest_stream_ < ST_RUN) {
        sleep_countdown -= written_since_change;
        if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
    }
}

ug_base* ug_logic_AND::create_instance() {
    return new (std::nothrow) ug_logic_AND;
}
ug_base* ug_logic_OR::create_instance() {
    return new (std::nothrow) ug_logic_OR;
}
ug_base* ug_logic_XOR::create_instance() {
    return new (std::nothrow) ug_logic_XOR;
}
ug_base* ug_logic_NAND::create_instance() {
    return new (std::nothrow) ug_logic_NAND;
}
ug_base* ug_logic_NOR::create_instance() {
    return new (std::nothrow) ug_logic_NOR;
}
