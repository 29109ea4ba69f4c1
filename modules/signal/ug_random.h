#pragma once
// "random": each true value reaching "Trigger in" draws a new output
// between 0 and 10 V from the process-wide 15-bit generator.

#include "engine/smart_output.h"
#include "engine/ug_base.h"

class ug_random : public ug_base {
public:
    ug_random();
    ug_base* create_instance() override;
    void wake() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_trigger_in, pn_output };

    void list_interface(InterfaceObjectArray& pins) override;
    // Reseeds the generator with the time, as every open always did.
    void open() override;

    // Draw k of the generator gives k x 3.0518509e-05 (just under k / 32767).
    static constexpr float scale = 3.0518509e-05f;

private:
    void process_output(int offset, int count);

    bool trigger_ = false;
    smart_output output_{smart_output::ramp_linear, 4};
};
