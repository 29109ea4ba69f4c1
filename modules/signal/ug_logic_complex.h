#pragma once
// Clocked logic modules: step counters, the decade and binary counters and
// the shift register. Inputs are read with hysteresis; an edge on any input
// re-evaluates the module (clock_step) at that exact sample, and the
// outputs (0 V or 5 V, one smart_output each, jumping) change there. With
// no input streaming the module evaluates on stream-state events only and
// rests once its outputs have written a sub-block.

#include "engine/smart_output.h"
#include "engine/ug_base.h"

#include <cstdint>
#include <vector>

class ug_logic_complex : public ug_base {
public:
    ug_logic_complex();
    void count_stream_plugs() override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

protected:
    // Re-evaluates the module at the clock from each input's present sample.
    virtual void clock_step() = 0;

    int output_count() const { return static_cast<int>(outputs_.size()); }
    // Output i takes value from the sample at the clock on.
    void set_output(int i, float value);
    // The present sample of input plug through the hysteresis of state.
    bool input_edge(int plug, bool& state) const;

private:
    void process_output(int offset, int count);
    void process_streaming(int offset, int count);

    std::vector<smart_output> outputs_;
    std::vector<uint8_t> logic_;     // each audio input's logic state
    std::vector<UPlug*> inputs_;     // the audio inputs in plug order
    std::vector<const float*> read_; // their samples
    bool streaming_ = false;         // some input in ST_RUN
};

// "Step Counter": one output per step ("Out" duplicates itself); each rising
// clock edge moves the high output on by one, wrapping; a high "Reset"
// holds output 0 and blocks the clock.
class ug_logic_counter : public ug_logic_complex {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it: each step is a plug of the
    // spare pin pn_out.
    enum pin : int { pn_clock, pn_reset, pn_out };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

protected:
    void clock_step() override;
    bool ignore_time_zero_ = false;

private:
    int modulus_ = 0;
    int count_ = 0;
    bool reset_ = false;
    bool clock_ = false;
};

// "Step Counter2": the same, except that an edge at time 0 does not count.
class ug_logic_counter2 : public ug_logic_counter {
public:
    ug_logic_counter2() { ignore_time_zero_ = true; }
    ug_base* create_instance() override;
};

// "Decade Counter": the step counter with ten fixed outputs B0 to B9.
class ug_logic_decade : public ug_logic_counter {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_clock,
        pn_reset,
        pn_b0,
        pn_b1,
        pn_b2,
        pn_b3,
        pn_b4,
        pn_b5,
        pn_b6,
        pn_b7,
        pn_b8,
        pn_b9
    };

    void list_interface(InterfaceObjectArray& pins) override;
};

// "Binary Counter": the count of rising clock edges (after time 0) on B0
// (lowest bit) to B7; a high "Reset" clears it and blocks the clock.
class ug_logic_Bin_Count : public ug_logic_complex {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_clock, pn_reset, pn_b0, pn_b1, pn_b2, pn_b3, pn_b4, pn_b5, pn_b6, pn_b7 };

    void list_interface(InterfaceObjectArray& pins) override;

protected:
    void clock_step() override;

private:
    bool clock_ = false;
    bool reset_ = false;
    uint32_t count_ = 0; // wraps as unsigned; the outputs show the low 8 bits
};

// "Shift Register": each rising clock edge shifts "Input" into B0 and every
// bit one place up; bits beyond B9 are lost. A rising "Reset" clears it.
class ug_logic_shift : public ug_logic_complex {
public:
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int {
        pn_clock,
        pn_input,
        pn_reset,
        pn_b0,
        pn_b1,
        pn_b2,
        pn_b3,
        pn_b4,
        pn_b5,
        pn_b6,
        pn_b7,
        pn_b8,
        pn_b9
    };

    void list_interface(InterfaceObjectArray& pins) override;

protected:
    void clock_step() override;

private:
    uint32_t register_ = 0;
    bool reset_ = false;
    bool data_ = false;
    bool clock_ = false;
};
