/*
 * Holds one process-wide set of function pointers and wraps calls to them, so that callers get a
 * default where a hook is null.
 */
#include "panel/panel_shell_hooks.h"

namespace {
panel_shell_hooks installed;
} // namespace

panel_shell_hooks set_panel_shell_hooks(const panel_shell_hooks& hooks) {
    const panel_shell_hooks previous = installed;
    // Replaces the whole set, so a hook left null in the argument returns to its default; passing
    // the answer back restores the earlier set.
    installed = hooks;
    return previous;
}

const panel_shell_hooks& current_panel_shell_hooks() { return installed; }

CString panel_about_text(document_services* document) {
    return installed.about_text && document ? installed.about_text(document) : CString();
}

bool panel_snaps_to_grid(document_services* document) {
    return installed.snap_to_grid ? installed.snap_to_grid(document) : true;
}

void panel_open_pattern_copy(pattern_copy_target* target, CWnd* owner) {
    if (installed.open_pattern_copy && target) installed.open_pattern_copy(target, owner);
}
