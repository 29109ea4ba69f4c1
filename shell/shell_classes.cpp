/*
 * Calls the registration function of the document, panel, panel-module and hosting folders in
 * turn, then registers the shell's imbedded_file directly.
 */
#include "shell/shell_classes.h"

#include "document/CDocOb.h"
#include "hosting/hosting_bindings.h"
#include "panel/panel_bindings.h"
#include "panel_modules/panel_module_bindings.h"
#include "shell/imbedded_file.h"

void register_shell_classes() {
    register_document_classes();
    register_panel_classes();
    register_panel_module_classes();
    register_hosting_classes();
    CRuntimeClass::Register(imbedded_file::ThisClass());
}
