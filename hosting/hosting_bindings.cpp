#include "hosting/hosting_bindings.h"

#include "engine/module_binding.h"
#include "hosting/ug_vst_plugin.h"

void bind_hosting_modules(ModuleRegistry& r) {
    bind_dsp_class<ug_vst_plugin>(r, "VST Plugin");
}
