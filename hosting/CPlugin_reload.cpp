// "Reload DLL": the library of a type is closed and opened again only while
// nothing of it is in use. Another plug-in instance's modules live on that
// instance's threads, so a type in use there is not reloaded from here.
#include "hosting/CPlugin.h"

#include "document/document_services.h"
#include "framework/message_box.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/external_module_list.h"

#include <algorithm>
#include <vector>

namespace {

struct reload_engine {
    application_services* app;
    bool was_running;
};

// Stops every engine of the modules' applications; false when one of them
// would not stop.
bool reload_stop_engines(const std::vector<CPlugin*>& modules, std::vector<reload_engine>& stopped) {
    for (CPlugin* m : modules) {
        application_services* app = m->GetApplication();
        if (!app) continue;
        if (std::any_of(stopped.begin(), stopped.end(),
                        [app](const reload_engine& e) { return e.app == app; }))
            continue;
        const bool running = app->IsEngineRunning();
        if (!running && !app->GetEngine()) continue;
        stopped.push_back({app, running});
        app->StopEngine();
    }
    return std::none_of(stopped.begin(), stopped.end(), [](const reload_engine& e) {
        return e.app->IsEngineRunning() || e.app->GetEngine();
    });
}

// The engines that ran and were stopped run again.
void reload_restart(const std::vector<reload_engine>& engines) {
    for (const reload_engine& e : engines)
        if (e.was_running && !e.app->IsEngineRunning() && !e.app->GetEngine()) e.app->RestartEngine();
}

void reload_tell_parent(CPlugin* m) {
    if (CUG* parent = m->GetParentModule())
        parent->Notify(NOTIFY_PLUGS_CHANGED, reinterpret_cast<intptr_t>(m));
}

} // namespace

int CPlugin::Reload() {
    Module_Info_Plugin* type = GetPluginType();
    if (!type) return 0;
    const std::vector<CPlugin*> modules = external_module_list::of_type(type);
    application_services* app = GetApplication();
    if (std::any_of(modules.begin(), modules.end(),
                    [app](CPlugin* m) { return m->GetApplication() != app; })) {
        qv::message_box("Can't reload DLL. '" + module_id_ + "' is in use by another instance.", "Corvalune",
                        qv::MB_OK);
        return 0;
    }
    std::vector<reload_engine> engines;
    if (!reload_stop_engines(modules, engines)) {
        reload_restart(engines);
        return 0;
    }
    for (CPlugin* m : modules) m->EndGuiInstance();
    type->Reload();
    int answer = 0;
    for (CPlugin* m : modules) {
        const int made = m->MakeGuiInstance();
        if (m == this) answer = made;
    }
    reload_restart(engines);
    for (CPlugin* m : modules) reload_tell_parent(m);
    return answer;
}
