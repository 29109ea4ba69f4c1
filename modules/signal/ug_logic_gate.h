#pragma once
// Logic gates with any number of inputs ("Input" duplicates itself). Inputs
// are read with hysteresis sample by sample; the output (0 V or 5 V)
// changes at the exact sample of the edge that causes it and is announced
// ST_STATIC there. With no input streaming the gate writes its output for
// one sub-block after the last change and then leaves the run list.

#include "engine/ug_base.h"

#include <cstdint>
#include <vector>

class ug_logic_gate : public ug_base {
public:
    ug_logic_gate();

    // Pin order, as stored patches rely on it: each input is a plug of the
    // spare pin pn_input.
    enum pin : int { pn_output, pn_input };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void count_stream_plugs() override;

protected:
    // The gate's function of the input states.
    virtual bool truth() const = 0;
    int high_inputs() const;
    int input_count() const { return static_cast<int>(logic_.size()); }

private:
    void process_gate(int offset, int count);
    // Output from the present input states at time t; true when it changed.
    bool update_output(uint32_t t);
    void update_now() { update_output(clock); }

    std::vector<uint8_t> logic_;          // each input's logic state
    std::vector<state_type> stream_;      // each input's stream state
    std::vector<const float*> read_;      // each input's samples
    state_type largest_stream_ = ST_STOP; // of all inputs
    float output_ = 0;
    float* out_ = nullptr;
};

// Every input high (true with no input).
class ug_logic_AND : public ug_logic_gate {
public:
    ug_base* create_instance() override;

protected:
    bool truth() const override { return high_inputs() == input_count(); }
};

// Some input high.
class ug_logic_OR : public ug_logic_gate {
public:
    ug_base* create_instance() override;

protected:
    bool truth() const override { return high_inputs() > 0; }
};

// An odd number of inputs high.
class ug_logic_XOR : public ug_logic_gate {
public:
    ug_base* create_instance() override;

protected:
    bool truth() const override { return (high_inputs() & 1) != 0; }
};

// Some input low (false with no input).
class ug_logic_NAND : public ug_logic_gate {
public:
    ug_base* create_instance() override;

protected:
    bool truth() const override { return high_inputs() < input_count(); }
};

// No input high.
class ug_logic_NOR : public ug_logic_gate {
public:
    ug_base* create_instance() override;

protected:
    bool truth() const override { return high_inputs() == 0; }
};
