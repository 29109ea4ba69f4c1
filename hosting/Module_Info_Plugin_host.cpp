// The older engine instances (main) and the three host callbacks given to
// module libraries, each routed to the host object its record names.
#include "hosting/Module_Info_Plugin.h"

#include <memory>

namespace {
// The engine object whose instance main is making on this thread: the
// library may call back before its record holds the host object.
thread_local external_module_host* mip_being_built = nullptr;

intptr_t mip_route(external_module_host* host, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                   float opt) {
    return host ? host->host_call(opcode, index, value, ptr, opt) : 0;
}
} // namespace

external_engine_object* Module_Info_Plugin::make_older_instance() {
    auto entry = reinterpret_cast<qvm_main>(export_named("main"));
    std::unique_ptr<external_engine_object> module(make_engine_object(false));
    if (!module) return nullptr;
    external_module_host* const outer = mip_being_built;
    mip_being_built = module.get();
    qvm_main_instance* record = entry(&ug_plugin_host_callback);
    mip_being_built = outer;
    if (!record) return nullptr;
    record->host_object = static_cast<external_module_host*>(module.get());
    external_instance instance;
    instance.record = record;
    instance.dispatcher = record->dispatcher;
    instance.main_process = record->process;
    module->attach(instance);
    return module.release();
}

intptr_t Module_Info_Plugin::ug_plugin_host_callback(void* record, int32_t opcode, intptr_t index, intptr_t value,
                                                     void* ptr, float opt) {
    external_module_host* host = mip_being_built;
    if (!host && record) host = static_cast<external_module_host*>(static_cast<qvm_main_instance*>(record)->host_object);
    return mip_route(host, opcode, index, value, ptr, opt);
}

intptr_t Module_Info_Plugin::ug_plugin2_host_callback(void* record, int32_t opcode, intptr_t index,
                                                      intptr_t value, void* ptr, float opt) {
    auto* r = static_cast<qvm_engine_instance*>(record);
    return mip_route(r ? static_cast<external_module_host*>(r->host_object) : nullptr, opcode, index, value, ptr,
                     opt);
}

intptr_t Module_Info_Plugin::cplugin2_host_callback(void* record, int32_t opcode, intptr_t index, intptr_t value,
                                                    void* ptr, float opt) {
    auto* r = static_cast<qvm_gui_instance*>(record);
    return mip_route(r ? static_cast<external_module_host*>(r->host_object) : nullptr, opcode, index, value, ptr,
                     opt);
}
