#pragma once
// The document module of "Feedback Delay": one box in the structure view,
// two modules in the engine. It builds the input side through its module
// type, then the output side, links them, and leads the wires of its
// "Audio Out" and "Delay Time Out" plugs to the output side (see
// modules/signal/ug_feedback_delay.h). It stores nothing of its own.
//
// UI thread (the engine build).

#include "document/CUG.h"

class ug_feedback_delay_out;

class CFeedbackDelay : public CUG {
    QV_DECLARE_SERIAL(CFeedbackDelay)

public:
    explicit CFeedbackDelay(Module_Info* type = nullptr);

    // The input side (the module's DSP object) with its output side made,
    // set up from this module and linked; none when switched off.
    ug_base* CreateDspObject() override;
    // The input side as CUG builds it, then the output side into the same
    // container with the same program container (its values are not
    // loaded: its one input is a placeholder).
    void BuildDsp(ug_container* dsp_container, ug_container* program_container) override;
    void ForgetDspObject() override;

    // The output side of the latest build; the engine owns it once added.
    ug_feedback_delay_out* GetOutputSide() const { return output_side_; }

private:
    ug_feedback_delay_out* output_side_ = nullptr;
};
