#include "hosting/Ctl_VST_Plugin.h"

#include "document/document_visuals.h"
#include "framework/message_box.h"
#include "hosting/CControlClient_vst1.h"
#include "hosting/CControlClient_vst2.h"

void Ctl_VST_Plugin::PopulateView(CVisualOb* view) {
    document_visuals* v = current_document_visuals();
    if (!v || !view) return;
    if (v->view_kind_of(view) != VIEW_PANEL) return CUG_with_patches::PopulateView(view);
    if (!wrapper_.IsLoaded()) return;
    if (editor_client_ || wrapper_.IsEditorOpen()) {
        qv::message_box("Can't open VST Panel twice");
        return;
    }
    CVisualOb* client = nullptr;
    if (wrapper_.GetFlags() & effFlagsHasEditor) client = new CControlClient_vst2(&wrapper_, &editor_client_);
    else client = new CControlClient_vst1(this);
    // The old sizing mode 3 is none of the scroller's modes (0..2): the
    // client keeps the plug-in's size and the scroller scrolls it.
    CVisualOb* shown = v->wrap_in_scroller(client, CPoint());
    shown = v->wrap_in_patch_select(this, shown);
    v->adopt_child(view, shown);
}
