#pragma once
// What the panel asks of the application and its document that the panel
// library cannot reach itself: the about text and box, the snapping
// setting and the pattern-copy dialog. The shell installs them at start-up;
// until then there is no about text, no dialog opens and moved objects snap
// (the application's default). UI thread only.

#include "framework/CString.h"

class CWnd;
class document_services;
class pattern_copy_target;

struct panel_shell_hooks {
    CString (*about_text)(document_services* document) = nullptr;
    // Shows the box on a thread of its own; owner is the panel's window.
    void (*show_about_box)(document_services* document, CWnd* owner) = nullptr;
    // The application's setting for the document's panels.
    bool (*snap_to_grid)(document_services* document) = nullptr;
    // Opens the dialog for the sequencer and returns at once; owner (may be
    // none) is the panel's window, which the dialog goes with.
    void (*open_pattern_copy)(pattern_copy_target* target, CWnd* owner) = nullptr;
};

// Answers the hooks installed before.
panel_shell_hooks set_panel_shell_hooks(const panel_shell_hooks& hooks);
const panel_shell_hooks& current_panel_shell_hooks();

CString panel_about_text(document_services* document);
bool panel_snaps_to_grid(document_services* document);
void panel_open_pattern_copy(pattern_copy_target* target, CWnd* owner);
