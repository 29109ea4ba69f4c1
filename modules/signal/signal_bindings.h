#pragma once
// Binds the signal-processing module classes to their registered types.

class ModuleRegistry;

void bind_signal_modules(ModuleRegistry& r);
