#pragma once
// Sequencers: the step and drum sequencers and GenProg with its trigger.
// Binds their classes to their registered types.

class ModuleRegistry;

void bind_sequencer_modules(ModuleRegistry& r);
