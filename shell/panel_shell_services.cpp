/*
 * Fills a table of four function pointers and hands it to the panel layer, which reaches the
 * document, the application's setting and the two dialogs through it. The functions here that get
 * a document cast it to the plug-in's class first.
 */
#include "shell/panel_shell_services.h"

#include "panel/panel_shell_hooks.h"
#include "shell/CCorvaluneAppBase.h"
#include "shell/CCorvaluneDocBase.h"
#include "shell/dlg_pattern_copy.h"
#include "shell/dlg_vst_about.h"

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
    // Snapping is the default: a null document, one of another class or one without an application
    // answers true.
    return !doc || !doc->GetApp() || doc->GetApp()->GetSnapToGrid();
}

} // namespace

void install_panel_shell_services() {
    panel_shell_hooks hooks;
    hooks.about_text = &about_text;
    hooks.snap_to_grid = &snap_to_grid;
    hooks.show_about_box = &show_about_box;
    hooks.open_pattern_copy = &open_pattern_copy_dialog;
    set_panel_shell_hooks(hooks);
}
