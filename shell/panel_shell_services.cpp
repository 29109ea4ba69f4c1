#include "shell/panel_shell_services.h"

#include "panel/panel_shell_hooks.h"
#include "shell/CCorvaluneAppBase.h"
#include "shell/CCorvaluneDocBase.h"

namespace {

CCorvaluneDocBase* plugin_document(document_services* document) {
    return dynamic_cast<CCorvaluneDocBase*>(document);
}

CString about_text(document_services* document) {
    CCorvaluneDocBase* doc = plugin_document(document);
    return doc ? doc->GetAboutText() : CString();
}

bool snap_to_grid(document_services* document) {
    CCorvaluneDocBase* doc = plugin_document(document);
    return !doc || !doc->GetApp() || doc->GetApp()->GetSnapToGrid();
}

} // namespace

void install_panel_shell_services() {
    panel_shell_hooks hooks;
    hooks.about_text = &about_text;
    hooks.snap_to_grid = &snap_to_grid;
    set_panel_shell_hooks(hooks);
}
