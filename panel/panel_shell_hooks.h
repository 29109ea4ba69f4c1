#pragma once
// What the panel asks of the application and its document that the panel
// library cannot reach itself: the about text and box, and the snapping
// setting. The editor installs them; until then there is no about text and
// moved objects snap (the application's default). UI thread only.

#include "framework/CString.h"

class CWnd;
class document_services;

struct panel_shell_hooks {
    CString (*about_text)(document_services* document) = nullptr;
    // Shows the box on a thread of its own; owner is the panel's window.
    void (*show_about_box)(document_services* document, CWnd* owner) = nullptr;
    // The application's setting for the document's panels.
    bool (*snap_to_grid)(document_services* document) = nullptr;
};

// Answers the hooks installed before.
panel_shell_hooks set_panel_shell_hooks(const panel_shell_hooks& hooks);
const panel_shell_hooks& current_panel_shell_hooks();

CString panel_about_text(document_services* document);
bool panel_snaps_to_grid(document_services* document);
