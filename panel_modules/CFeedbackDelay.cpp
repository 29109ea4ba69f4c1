#include "panel_modules/CFeedbackDelay.h"

#include "engine/ug_container.h"
#include "modules/signal/ug_feedback_delay.h"

QV_IMPLEMENT_SERIAL(CFeedbackDelay, CUG, 1)

CFeedbackDelay::CFeedbackDelay(Module_Info* type) : CUG(type) {}

ug_base* CFeedbackDelay::CreateDspObject() {
    output_side_ = nullptr;
    ug_base* made = CUG::CreateDspObject();
    auto* input = dynamic_cast<ug_feedback_delay*>(made);
    if (!input) return made;
    try {
        output_side_ = input->make_output_side(this);
    } catch (...) {
        // Nobody owns the input side yet.
        CUG::ForgetDspObject();
        delete made;
        throw;
    }
    return made;
}

void CFeedbackDelay::BuildDsp(ug_container* dsp_container, ug_container* program_container) {
    // Until it joins the container the output side is ours to delete.
    auto drop_output_side = [this] {
        if (auto* input = dynamic_cast<ug_feedback_delay*>(GetDspObject())) input->unlink();
        delete output_side_;
        output_side_ = nullptr;
    };
    try {
        CUG::BuildDsp(dsp_container, program_container);
    } catch (...) {
        drop_output_side();
        throw;
    }
    ug_feedback_delay_out* out = output_side_;
    if (!out) return;
    if (!GetDspObject()) {
        // The input side found no container to own it, and went.
        drop_output_side();
        return;
    }
    dsp_container->add_module(out);
    out->set_program_container(program_container);
}

void CFeedbackDelay::ForgetDspObject() {
    CUG::ForgetDspObject();
    output_side_ = nullptr;
}
