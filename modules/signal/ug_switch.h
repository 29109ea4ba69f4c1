#pragma once
// "Switch (1->Many)" and "Switch (Many->1)": route one input to one of any
// number of outputs, or one of any number of inputs to the output. The last
// pin is a spare that the document duplicates whenever it is wired, so the
// module finds one plug per wire from plug 2 on. "Choice" (an "{AUTO}" list
// taken from the module that drives it) picks the plug, clamped to the
// plugs there are.
//
// Switch (1->Many): an output that loses the choice is written with zeros
// over one whole sub-block (so its block holds 0) and announced static.
//
// A switch with nothing wired on its many side sleeps.
//
// ug_switch pins: 0 "Choice", 1 "Input", 2 "Spare Output" (outputs 2..n+1).
// ug_switch2 pins: 0 "Choice", 1 "Output", 2 "Spare Input" (inputs 2..n+1).
// Threads: the engine's thread (open on the building thread).

#include "engine/ug_base.h"

#include <vector>

class ug_switch : public ug_base {
public:
    ug_switch();
    ~ug_switch() override;

    ug_base* create_instance() override;
    void wake() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it: each output is a plug of the
    // spare pin, from pn_spare_output on.
    enum pin : int { pn_choice, pn_input, pn_spare_output };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    int output_count() const { return static_cast<int>(outputs_.size()); }
    // Plug index of the chosen output; -1 before one is chosen.
    int chosen_index() const { return chosen_index_; }

private:
    void select_output();
    void process_copy(int offset, int count);
    void process_copy_clear(int offset, int count);
    void process_static(int offset, int count);
    void clear_outputs(int offset, int count);

    std::vector<int32_t> clear_counts_;
    std::vector<float*> outputs_; // blocks of plugs 2..n+1
    UPlug* chosen_plug_ = nullptr;
    float* input_ = nullptr;
    float* chosen_buffer_ = nullptr;
    state_type input_state_ = ST_STOP;
    int16_t choice_ = 0;
    int chosen_index_ = -1;
};

class ug_switch2 : public ug_base {
public:
    ug_switch2();
    ~ug_switch2() override;

    ug_base* create_instance() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it: each input is a plug of the
    // spare pin, from pn_spare_input on.
    enum pin : int { pn_choice, pn_output, pn_spare_input };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    int input_count() const { return static_cast<int>(input_states_.size()); }
    // Position of the chosen input among the inputs (0 first).
    int chosen() const { return chosen_; }

private:
    void select_input();
    void choose_routine();
    void process_copy(int offset, int count);
    void process_static(int offset, int count);

    float* chosen_buffer_ = nullptr;
    float* output_ = nullptr;
    std::vector<state_type> input_states_;
    int16_t chosen_ = 0;
    int16_t choice_ = 0;
};
