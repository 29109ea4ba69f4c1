#include "hosting/hosting_bindings.h"

#include "engine/module_binding.h"
#include "hosting/CPlugin.h"
#include "hosting/CPlugin2.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/ug_plugin2.h"
#include "hosting/ug_vst_plugin.h"

#include <new>

namespace {
// The engine objects of external modules: makeModule instances run as
// ug_plugin2, older ones as ug_plugin.
external_engine_object* make_external_engine_object(Module_Info_Plugin& type, bool newer) {
    if (newer) return new (std::nothrow) ug_plugin2(type);
    return new (std::nothrow) ug_plugin(type);
}

// Made after the process registry (its binder runs once it exists), so
// gone just before it: the registry's external types then keep their
// libraries (see Module_Info_Plugin::LeaveLibrariesLoaded).
struct hosting_registry_end {
    ~hosting_registry_end() { Module_Info_Plugin::LeaveLibrariesLoaded(); }
};
} // namespace

void bind_hosting_modules(ModuleRegistry& r) {
    static hosting_registry_end registry_end;
    (void)registry_end;
    bind_dsp_class<ug_vst_plugin>(r, "VST Plugin");
    bind_doc_class<Ctl_VST_Plugin>(r, "VST Plugin");

    // External module libraries: their modules' type records, their
    // document objects (older libraries and makeModule ones) and engine
    // objects, and the placeholder for a module whose library is missing.
    Module_Info_Plugin::SetDocumentFactories(&make_doc_object<CPlugin>, &make_doc_object<CPlugin2>);
    ModuleRegistry::SetExternalModuleFactory(&Module_Info_Plugin::Make);
    Module_Info_Plugin::SetEngineFactory(&make_external_engine_object);
    bind_dsp_class<ug_plugin>(r, "Plugin");
}

void register_hosting_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_VST_Plugin));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CPlugin));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CPlugin2));
}
