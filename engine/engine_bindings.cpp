/*
 * Pairs each engine class with a type name in the registry passed in, one bind_dsp_class call per
 * class.
 */
#include "engine/engine_bindings.h"

#include "engine/module_binding.h"
#include "engine/ug_combobox.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"

void bind_engine_modules(ModuleRegistry& r) {
    // containers
    bind_dsp_class<ug_container>(r, "Container");
    bind_dsp_class<ug_io_mod>(r, "IO Mod");
    // controls
    bind_dsp_class<ug_combobox>(r, "List Entry");
}
