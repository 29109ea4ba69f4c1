#include "hosting/hosting_bindings.h"

#include "engine/module_binding.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "hosting/ug_vst_plugin.h"

void bind_hosting_modules(ModuleRegistry& r) {
    bind_dsp_class<ug_vst_plugin>(r, "VST Plugin");
    bind_doc_class<Ctl_VST_Plugin>(r, "VST Plugin");
}

void register_hosting_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_VST_Plugin));
}
