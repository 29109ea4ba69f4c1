#pragma once
// The engine halves of panel controls and patch memory: slider, text entry,
// patch select, the patch-memory bridges, the parameter setter and watcher,
// level out, control plugs, and the obsolete modules kept for old patches.
// Binds their classes to their registered types.

class ModuleRegistry;

void bind_control_modules(ModuleRegistry& r);
