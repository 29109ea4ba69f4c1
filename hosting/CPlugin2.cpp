/*
 * Runs the library's GUI instance beside the module and turns module events into numbered calls on
 * it, which go through gui(). Setup or MakeGuiInstance creates the instance and EndGuiInstance
 * ends it; in between it hears of plug changes, wires, faces, idle time and engine messages. The
 * instance may call back into the module before such a call returns, so lists are copied before
 * they are walked.
 */
#include "hosting/CPlugin2.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CVisualOb.h"
#include "document/document_visuals.h"
#include "engine/my_stream.h"
#include "framework/CArchive.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/sdk_message.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CPlugin2, CPlugin, 1)

CPlugin2::CPlugin2(Module_Info* type) : CPlugin(type), hasOwnerDrawn(static_cast<CDocOb*>(this), false) {
    CUG::SetRect(VIEW_STRUCTURE, CRect(0, 0, -1, -1));
}

CPlugin2::~CPlugin2() {
    // Must happen here: once the base destructor runs, this override is out of reach and the
    // members a callback uses are gone.
    EndGuiInstance();
}

void CPlugin2::Serialize(CArchive& ar) {
    CPlugin::Serialize(ar);
    CRect r;
    ar >> r.left >> r.top >> r.right >> r.bottom;
    panel_rect_ = r;
}

void CPlugin2::Setup(bool loaded) {
    CPlugin::Setup(loaded);
    Module_Info_Plugin* type = GetPluginType();
    // gui_ is set only when creation returns, so a gui() call made during it answers 0.
    gui_ = type ? type->CreateGuiInstance(this) : nullptr;
    gui(0, loaded ? 1 : 0);
}

void CPlugin2::EndGuiInstance() {
    qvm_gui_instance* ending = gui_;
    // A second call, such as the destructor's after a reload ended the instance, does nothing.
    if (!ending) return;
    gui(1);
    // The instance may have called back while it ended; it is gone now.
    gui_ = nullptr;
}

// After a reload: the new instance hears of the faces already open.
int CPlugin2::MakeGuiInstance() {
    Module_Info_Plugin* type = GetPluginType();
    gui_ = type ? type->CreateGuiInstance(this) : nullptr;
    if (!gui_) return 0;
    const int answer = static_cast<int>(gui(0, 0));
    const std::vector<CVisualOb*> open = open_faces_;
    for (CVisualOb* face : open) gui_with_face(8, face);
    Notify(NOTIFY_CONTENTS_CHANGED);
    return answer;
}

// These opcodes are the instance's own set, not the host callback's: 7 here reports a changed
// plug, while 7 in dispatcher asks for a plug's text.
intptr_t CPlugin2::gui(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    if (!gui_ || !gui_->dispatcher) return 0;
    return gui_->dispatcher(gui_, opcode, index, value, ptr, opt);
}

// The face record: face width, face height and the visual's number.
void CPlugin2::gui_with_face(int32_t opcode, CVisualOb* widget, intptr_t index, intptr_t value, float opt) {
    // Lives on the stack, so the pointer holds only during the call. A 200 x 50 face on visual 3
    // arrives as {200, 50, 3}.
    int32_t face[3] = {face_width_, face_height_, visuals_.id_of(widget)};
    gui(opcode, index, value, face, opt);
}

void CPlugin2::tell_plug(int32_t opcode, const CPlug2* plug) {
    const int index = GetPlugIndex(plug);
    if (index >= 0) gui(opcode, index);
}

// One side of 0 or less clears both, so testing the width alone tells whether there is a face. The
// limit is applied before narrowing to int: 5000 x 300 becomes 4096 x 300.
void CPlugin2::set_face_size(intptr_t width, intptr_t height) {
    if (width <= 0 || height <= 0) {
        face_width_ = face_height_ = 0;
        return;
    }
    face_width_ = static_cast<int>(std::min<intptr_t>(width, max_face_extent));
    face_height_ = static_cast<int>(std::min<intptr_t>(height, max_face_extent));
}

// --- the module on views -----------------------------------------------------------

CVisualOb* CPlugin2::CreateVisual(int view_kind) {
    CVisualOb* visual = CPlugin::CreateVisual(view_kind);
    // With flags 1 the visual is marked in every view, with 3 on the panel only, with 2 nowhere.
    if (visual && (face_flags_ & face_marks_visual) &&
        (view_kind == VIEW_PANEL || !(face_flags_ & face_panel_only)))
        visual->SetFlags(VF_KEEPS_OWN_SIZE, true);
    return visual;
}

void CPlugin2::PopulateVisual(CVisualOb* visual) {
    CPlugin::PopulateVisual(visual);
    document_visuals* v = current_document_visuals();
    if (!v || !visual || face_width_ <= 0) return;
    if (v->view_kind_of(visual) == VIEW_PANEL || !(face_flags_ & face_panel_only)) CreateWidget(visual);
}

CRect CPlugin2::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CPlugin::GetRect(view_kind);
}

void CPlugin2::SetRect(int view_kind, const CRect& r) {
    if (view_kind != VIEW_PANEL) {
        CPlugin::SetRect(view_kind, r);
        return;
    }
    // An unchanged rectangle sends no notice.
    if (r == panel_rect_) return;
    panel_rect_ = r;
    Notify(NOTIFY_MOVED, VIEW_PANEL);
}

bool CPlugin2::OnIdle() {
    return gui_ && gui(10) != 0;
}

// --- plugs and wires ------------------------------------------------------------------

void CPlugin2::SendPlugValueToDsp(CPlug2* plug) {
    CPlugin::SendPlugValueToDsp(plug);
    tell_plug(7, plug);
}

// The instance may add or remove plugs while it hears of one.
void CPlugin2::OnControlChanged(generic_control* c) {
    // The copy may still name plugs removed by an earlier call, so the index test comes before p
    // is read.
    const std::vector<CPlug2*> plugs = GetPlugs();
    for (const CPlug2* p : plugs)
        if (GetPlugIndex(p) >= 0 && p->IsFeaturePlug() && p->GetFeatureControl() == c) tell_plug(7, p);
}

void CPlugin2::OnFeatureChanged(generic_variable* v) {
    CPlugin::OnFeatureChanged(v);
    const std::vector<CPlug2*> plugs = GetPlugs();
    for (const CPlug2* p : plugs)
        if (GetPlugIndex(p) >= 0 && p->IsFeaturePlug() && p->GetFeatureVariable() == v) tell_plug(7, p);
}

// The destination end is tried first; a wire from the module to itself is reported once, for its
// destination plug.
void CPlugin2::OnLineConnected(CLine2* wire) {
    if (!wire) return;
    const CPlug2* mine = wire->GetDestination();
    if (!mine || mine->GetOwner() != this) mine = wire->GetSource();
    if (mine && mine->GetOwner() == this) tell_plug(11, mine);
}

void CPlugin2::DropDanglingPlug(CPlug2* plug) {
    // Sent before the base drops the plug, since tell_plug needs its index.
    tell_plug(12, plug);
    CPlugin::DropDanglingPlug(plug);
}

// --- messages from the engine object ---------------------------------------------------

void CPlugin2::on_message(int32_t id, my_input_stream& stream) {
    if (id != sdk_message_id) {
        CPlugin::on_message(id, stream);
        return;
    }
    if (stream.bytes_left() < 8) {
        stream.mark_failed();
        return;
    }
    // Made on the first message and reused after that, so the bytes handed to the instance last
    // only until the next message.
    if (!message_) message_ = std::make_unique<sdk_payload>();
    if (!read_sdk_payload(stream, *message_)) return;
    gui(6, message_->count, message_->value, message_->bytes);
}
