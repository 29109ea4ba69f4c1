// Sequencers: what binds their classes to their types.
#include "modules/sequencers/sequencers_bindings.h"

#include "engine/module_binding.h"

#include "modules/sequencers/ug_genprog.h"
#include "modules/sequencers/ug_genprog_trigger.h"
#include "modules/sequencers/ug_step_sequencer.h"

void bind_sequencer_modules(ModuleRegistry& r) {
    // pattern sequencers
    bind_dsp_class<ug_step_sequencer>(r, "Drum Sequencer");
    bind_dsp_class<ug_step_sequencer>(r, "Step Sequencer");

    // GenProg and its trigger
    bind_dsp_class<ug_genprog>(r, "GenProg");
    bind_dsp_class<ug_genprog_trigger>(r, "GenProg Trigger");
}
