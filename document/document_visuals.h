#pragma once
// The visual objects of modules, plugs and wires, made by the panel. The
// document side decides which visual an object gets and what it is told;
// the panel installs the maker once at start-up and draws them. Until then
// nothing is made. UI thread only.

#include "framework/CString.h"

#include <cstdint>

class CLine2;
class CPlug2;
class CUG;
class CVisualOb;

// Visual flags the document side sets.
enum : uint32_t {
    VF_STRUCTURE_WINDOW = 0x2, // a module's default window in the structure view
};

// The label a module's visual adopts.
struct module_label {
    bool title_bar = true; // a title bar listening to the module; else a plain text label
    CString text;
    bool marked = false; // the module is switched off
    bool selected = false;
    CString font_category;    // "control_label", "module_title"
    uint32_t text_format = 0; // 0x85 for container titles; 0 keeps the label's own
    bool transparent_centred = false;
};

class document_visuals {
public:
    virtual ~document_visuals() = default;
    // A plug's label in the structure view (CPlugWnd).
    virtual CVisualOb* create_plug_label(CPlug2* plug) = 0;
    // A wire's view in the structure view (CLineWnd, a line of width 2).
    virtual CVisualOb* create_wire_view(CLine2* wire) = 0;
    // A module's default window (Ctl_Wnd) with the visual flags given.
    virtual CVisualOb* create_module_window(CUG* module, int view_kind, uint32_t flags) = 0;
    // A panel frame around a module (control_frame2).
    virtual CVisualOb* create_module_frame(CUG* module) = 0;
    // Makes the label and lets the visual adopt it (owned).
    virtual void add_module_label(CVisualOb* visual, CUG* module, const module_label& label) = 0;
    // The visual adopts a child (owned).
    virtual void adopt_child(CVisualOb* visual, CVisualOb* child) = 0;
    // The view kind (128 panel, 256 structure) a visual belongs to.
    virtual int view_kind_of(CVisualOb* visual) = 0;
};

// Answers the previous maker (not owned).
document_visuals* set_document_visuals(document_visuals* visuals);
document_visuals* current_document_visuals();
