/*
 * Runs the process-wide installers in one fixed sequence behind a once_flag, with the module
 * binder installed before the registry is first asked for its file types.
 */
#include "shell/process_start_up.h"

#include "engine/ModuleRegistry.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "shell/app_paths.h"
#include "shell/module_binders.h"
#include "shell/panel_shell_services.h"
#include "shell/shell_classes.h"
#include "shell/skin_services.h"

#include <mutex>

void run_process_start_up() {
    static std::once_flag done;
    // A step that throws leaves the flag unset, so the next caller starts again from the first
    // step.
    std::call_once(done, [] {
        install_module_binders();
        register_shell_classes();
        install_skin_services(get_plugin_folder());
        install_panel_visuals();
        install_panel_widget_factory();
        install_panel_shell_services();
        ModuleRegistry::Instance().InitFileTypes(get_plugin_folder());
    });
}
