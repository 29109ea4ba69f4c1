#include "hosting/hosting_bindings.h"

#include "engine/module_binding.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/ug_vst_plugin.h"

void bind_hosting_modules(ModuleRegistry& r) {
    bind_dsp_class<ug_vst_plugin>(r, "VST Plugin");
    bind_doc_class<Ctl_VST_Plugin>(r, "VST Plugin");

    // External module libraries: their modules' type records.
    ModuleRegistry::SetExternalModuleFactory(&Module_Info_Plugin::Make);
}

void register_hosting_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_VST_Plugin));
}
