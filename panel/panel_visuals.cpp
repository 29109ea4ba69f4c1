/*
 * Creates the panel's visuals behind the document_visuals interface, so its callers handle them
 * only as CVisualOb pointers. The create methods return new objects, the wrap methods put an
 * existing visual inside a new decorator and return that instead, and labels go straight into the
 * visual they belong to. install_panel_visuals connects one shared maker, along with the
 * owned-flag setter and the inline editor maker.
 */
#include "panel/panel_visuals.h"

#include "document/CContainer.h"
#include "document/document_visuals.h"
#include "engine/Module_Info.h"
#include "panel/CLineWnd.h"
#include "panel/CMyEdit2.h"
#include "panel/CMyTextLabel.h"
#include "panel/CMyTextLabel2.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel/CMyOwnerDrawn2.h"
#include "panel/CMyView.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/CPlugWnd.h"
#include "panel/CPortalWnd.h"
#include "panel/CUGWndTitle.h"
#include "panel/Ctl_Wnd.h"
#include "panel/ScrollDecorator.h"
#include "panel/control_frame2.h"
#include "panel/control_group_auto_size.h"

namespace {

class panel_visuals : public document_visuals {
public:
    CVisualOb* create_plug_label(CPlug2* plug) override { return plug ? new CPlugWnd(plug) : nullptr; }
    CVisualOb* create_wire_view(CLine2* wire) override { return wire ? new CLineWnd(wire) : nullptr; }
    CVisualOb* create_module_window(CUG* module, int, uint32_t flags) override {
        auto* v = new Ctl_Wnd(module);
        // Adds to the flags the window's constructor set, and clears none of them.
        v->SetFlags(flags, true);
        return v;
    }
    CVisualOb* create_module_frame(CUG* module) override { return new control_frame2(module); }
    void add_module_label(CVisualOb* visual, CUG* module, const module_label& label) override;
    void adopt_child(CVisualOb* visual, CVisualOb* child) override {
        if (visual && child) visual->AdoptChild(child, false);
    }
    int view_kind_of(CVisualOb* visual) override { return visual ? visual->GetViewKind() : 0; }
    CVisualOb* create_root_view(CContainer* container, int view_kind) override {
        return view_kind == VIEW_PANEL ? new CMyView(container) : nullptr;
    }
    void note_patch_select(CVisualOb* root_view) override {
        // A root view of another class fails the cast and is passed over.
        if (auto* view = dynamic_cast<CMyView*>(root_view)) view->NotePatchSelect();
    }
    CVisualOb* wrap_in_scroller(CVisualOb* visual, CPoint scroll) override;
    CVisualOb* wrap_in_patch_select(CUG* module, CVisualOb* visual) override;
    CVisualOb* create_subpanel_view(CPortal* portal) override { return portal ? new CPortalWnd(portal) : nullptr; }
    CVisualOb* create_auto_size_group(CContainer* container) override {
        return new control_group_auto_size(container);
    }
    uint32_t visual_flags(CVisualOb* visual) override { return visual ? visual->GetFlags() : 0; }
    void set_visual_flags(CVisualOb* visual, uint32_t flags) override {
        if (!visual) return;
        // Two steps leave exactly the wanted flags, without dropping one that is both held and
        // wanted. Holding 5 and wanting 6, clearing ~6 leaves 4, and setting 6 then gives 6.
        visual->SetFlags(~flags, false);
        visual->SetFlags(flags, true);
    }
    CVisualOb* create_owner_drawn_widget(hasOwnerDrawn* owner, bool ask_view) override {
        if (!owner) return nullptr;
        if (owner->IsWindowed()) return new CMyOwnerDrawn(owner, ask_view);
        return new CMyOwnerDrawn2(owner, ask_view);
    }
    void discard_visual(CVisualOb* visual) override { delete visual; }
};

void panel_visuals::add_module_label(CVisualOb* visual, CUG* module, const module_label& label) {
    if (!visual) return;
    CMyTextLabel* made = nullptr;
    if (label.title_bar) {
        auto* title = new CUGWndTitle(module);
        title->SetMarked(label.marked);
        made = title;
    } else {
        made = new CMyTextLabel(CString(), CRect(), false);
    }
    made->SetText(label.text);
    // An empty category keeps the label's own default font.
    if (!label.font_category.IsEmpty()) made->SetFontCategory(label.font_category);
    if (label.transparent_centred) {
        made->SetTransparent(true);
        made->SetCentered(true);
    }
    // No pointer to the label is returned, so the parent has to delete it; the flag is in place
    // before the parent takes it.
    made->SetFlags(VF_OWNED_BY_PARENT, true);
    visual->AdoptChild(made, false);
}

CVisualOb* panel_visuals::wrap_in_scroller(CVisualOb* visual, CPoint scroll) {
    if (!visual) return nullptr;
    auto* scroller = new ScrollDecorator;
    scroller->SetScrollBarMode(ScrollDecorator::mode_auto);
    // From here the caller must place the scroller and not the visual, which is now its child. The
    // scroll position is applied after the content is in.
    scroller->AdoptChild(visual, false);
    scroller->ScrollTo(scroll.x, scroll.y);
    return scroller;
}

CVisualOb* panel_visuals::wrap_in_patch_select(CUG* module, CVisualOb* visual) {
    if (!visual) return nullptr;
    // The flags cleared below include VF_OWNED_BY_PARENT, so a mark left by mark_owned does not
    // reach AddItem.
    auto* selector = new CPatchSelDecorator(module);
    // The selector places the panel itself and deletes it with itself.
    visual->SetFlags(~0u, false);
    selector->AddItem(visual, 1, 0);
    return selector;
}

// A free function, because Module_Info2 is given it as a plain function pointer.
void mark_owned(CVisualOb* visual) {
    if (visual) visual->SetFlags(VF_OWNED_BY_PARENT, true);
}

} // namespace

void install_panel_visuals() {
    // Static because the document side keeps using the maker after this returns; a repeated call
    // hands over the same object and functions.
    static panel_visuals maker;
    set_document_visuals(&maker);
    Module_Info2::SetOwnedMarker(&mark_owned);
    set_inline_editor_maker(&make_inline_editor);
}
