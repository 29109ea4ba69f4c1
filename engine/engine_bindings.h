#pragma once
// Binds the engine's own module classes (containers and their I/O module,
// the list selector) to their registered types.

class ModuleRegistry;

void bind_engine_modules(ModuleRegistry& r);
