#pragma once
// The visual objects of modules, plugs and wires, made by the panel. The
// document side decides which visual an object gets and what it is told;
// the panel installs the maker once at start-up and draws them. Until then
// nothing is made. UI thread only.

#include "framework/CString.h"

#include <cstdint>

#include "framework/geometry.h"

class CContainer;
class CLine2;
class CPlug2;
class CPortal;
class CUG;
class CVisualOb;
class has_features;
class hasOwnerDrawn;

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

    // --- containers and GUI modules; makers without a panel make nothing ----
    // The root view (CMyView) of a view of that kind opened on the container.
    virtual CVisualOb* create_root_view(CContainer*, int view_kind) { return (void)view_kind, nullptr; }
    // The root view remembers that one of its children is a program selector.
    virtual void note_patch_select(CVisualOb* root_view) { (void)root_view; }
    // A scrolling window (ScrollDecorator) around the visual, scrolled to
    // the position; answers the window.
    virtual CVisualOb* wrap_in_scroller(CVisualOb* visual, CPoint scroll) { return (void)scroll, visual; }
    // A program selector around the visual, for the module's programs
    // (CPatchSelDecorator); the visual's flags are cleared. Answers it.
    virtual CVisualOb* wrap_in_patch_select(CUG*, CVisualOb* visual) { return visual; }
    // A self-sizing group (control_group_auto_size) of the container's
    // children, following the container.
    virtual CVisualOb* create_auto_size_group(CContainer*) { return nullptr; }
    virtual uint32_t visual_flags(CVisualOb*) { return 0; }
    virtual void set_visual_flags(CVisualOb*, uint32_t flags) { (void)flags; }
    // The features a module's GUI object exposes; none.
    virtual has_features* features_of(CVisualOb*) { return nullptr; }
    // The view of a sub-panel (CPortalWnd), which shows its source's panel.
    virtual CVisualOb* create_subpanel_view(CPortal*) { return nullptr; }
    // The widget of an object that draws its own face: window-backed when
    // the owner says so; ask_view when the parent has 0x20.
    virtual CVisualOb* create_owner_drawn_widget(hasOwnerDrawn*, bool ask_view) { return (void)ask_view, nullptr; }
    // Deletes a visual nobody adopted.
    virtual void discard_visual(CVisualOb*) {}
};

// Visual flags the containers test and set.
enum : uint32_t {
    VF_GROUP_AUTO_SIZE = 0x4,     // set on a container's group of child controls
    VF_NO_SCROLLER = 0x100000,    // a view window that wants no scrolling window
};

// Answers the previous maker (not owned).
document_visuals* set_document_visuals(document_visuals* visuals);
document_visuals* current_document_visuals();
