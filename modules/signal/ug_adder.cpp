/*
 * Mixes many wires into one output by splitting them into a constant part and a streaming part.
 * Each state change of an input refreshes the stored values of the resting inputs, then recompute
 * rebuilds the sum and the list of streaming buffers, picks one of three routines and announces
 * the output's state. The routines only read what recompute left behind, so any change to the
 * inputs has to go through it before the next block.
 */
#include "modules/signal/ug_adder.h"

#include "engine/USampBlock.h"
#include "engine/UPlug.h"
#include "engine/connector.h"

#include <new>

ug_adder::ug_adder() {
    set_process(&ug_adder::process_static);
}

ug_adder::~ug_adder() {
    // The "In" plug's wires report to the input list as they go.
    delete_plugs();
}

ug_base* ug_adder::create_instance() {
    return new (std::nothrow) ug_adder;
}

void ug_adder::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_out("Out").default_text("0");
    pins.audio_in("In", &inputs_).default_text("0").flags(IO_MULTI_INPUT | IO_NO_VOICE_MARKING);
}

void ug_adder::count_stream_plugs() {
    ug_base::count_stream_plugs();
    // Done after the base call so that this value is the one that stays: the plug's data is the
    // input list, not a sample buffer.
    if (plug_count() > pn_in) get_plug(pn_in)->data = &inputs_;
    out_ = plug_count() > 0 ? get_plug(pn_out)->GetSamplePtr() : nullptr;
}

void ug_adder::open() {
    // Sized before the audio thread needs it.
    if (streaming_.size() < static_cast<size_t>(inputs_.count()))
        streaming_.resize(static_cast<size_t>(inputs_.count()));
    out_ = plug_count() > 0 ? get_plug(pn_out)->GetSamplePtr() : nullptr;
    ug_base::open();
}

void ug_adder::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    inputs_.set_input_state(c, s);
    if (s < ST_RUN) {
        // The value the source holds from now on.
        const void* k = c->source->data;
        // The value is read at the present position in the block, where the change takes effect,
        // not at the block's start.
        const int at = block_position();
        // Goes on after a match, because a source wired in more than once has several entries with
        // its key.
        for (int i = 0; i < inputs_.count(); ++i) {
            if (inputs_.info[static_cast<size_t>(i)].key != k) continue;
            const float* b = inputs_.buffer(i);
            inputs_.info[static_cast<size_t>(i)].value = b ? b[at] : 0.0f;
        }
    }
    recompute(time);
}

// With inputs resting at 0.25 and 0.25 and a third streaming, static_sum_ becomes 0.5,
// streaming_count_ becomes 1 and process_sum_offset is chosen.
void ug_adder::recompute(uint32_t time) {
    const int n = inputs_.count();
    // Wires may be added after open (a clone being wired): grow once.
    if (streaming_.size() < static_cast<size_t>(n)) streaming_.resize(static_cast<size_t>(n));
    static_sum_ = 0.0f;
    streaming_count_ = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (inputs_.states[static_cast<size_t>(i)] == ST_RUN) {
            if (const float* b = inputs_.buffer(i)) streaming_[static_cast<size_t>(streaming_count_++)] = b;
        } else {
            static_sum_ += inputs_.info[static_cast<size_t>(i)].value;
        }
    }
    UPlug* out = plug_count() > 0 ? get_plug(pn_out) : nullptr;
    if (streaming_count_ == 0) {
        reset_sleep_countdown();
        set_process(&ug_adder::process_static);
        if (out) out->TransmitState(time, ST_STATIC);
        return;
    }
    // A constant of exactly zero, also when resting values cancel out, saves the addition per
    // sample.
    if (static_sum_ == 0.0f)
        set_process(&ug_adder::process_sum);
    else
        set_process(&ug_adder::process_sum_offset);
    if (out) out->TransmitState(time, ST_RUN);
}

void ug_adder::process_static(int offset, int count) {
    if (USampBlock* b = plug_count() > 0 ? get_plug(pn_out)->GetSampleBlock() : nullptr)
        b->FillRange(offset, count, static_sum_);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) set_process(&ug_base::process_sleep);
}

// Runs only with at least one streaming input, so streaming_[0] is valid. The first input is
// assigned, not added, which overwrites what the output block held before.
void ug_adder::process_sum(int offset, int count) {
    float* out = out_ + offset;
    const float* first = streaming_[0] + offset;
    for (int i = 0; i < count; ++i) out[i] = first[i];
    for (int k = 1; k < streaming_count_; ++k) {
        const float* in = streaming_[static_cast<size_t>(k)] + offset;
        for (int i = 0; i < count; ++i) out[i] += in[i];
    }
}

void ug_adder::process_sum_offset(int offset, int count) {
    float* out = out_ + offset;
    const float* first = streaming_[0] + offset;
    const float base = static_sum_;
    for (int i = 0; i < count; ++i) out[i] = base + first[i];
    for (int k = 1; k < streaming_count_; ++k) {
        const float* in = streaming_[static_cast<size_t>(k)] + offset;
        for (int i = 0; i < count; ++i) out[i] += in[i];
    }
}
