#pragma once
// "Float Adder": sums any number of audio wires into one output. Containers
// put one in front of every audio input that receives more than one wire.
// The present values of the inputs that are not streaming are kept as one
// constant (static_sum); only the streaming inputs are added sample by
// sample. With no input streaming the output is announced ST_STATIC and the
// adder sleeps after one sub-block, so the chain downstream can rest too.
//
// Base of the voice combiner and voice monitor, which reuse its inputs and
// routines.

#include "engine/ug_base.h"
#include "modules/signal/InputArray_Float.h"

#include <vector>

class ug_adder : public ug_base {
public:
    ug_adder();
    ~ug_adder() override;

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_out, pn_in };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    // Also binds "Out" to its block and "In" to the input list.
    void count_stream_plugs() override;

    const InputArray_Float& inputs() const { return inputs_; }
    float static_sum() const { return static_sum_; }

protected:
    // Chooses the routine from the inputs' states and announces the
    // output's state at time.
    void recompute(uint32_t time);

    void process_static(int offset, int count);
    void process_sum(int offset, int count);
    void process_sum_offset(int offset, int count);

    InputArray_Float inputs_;
    float static_sum_ = 0.0f;
    // Buffers of the streaming inputs; sized to the inputs, never shrunk.
    std::vector<const float*> streaming_;
    int streaming_count_ = 0;
    float* out_ = nullptr;
};
