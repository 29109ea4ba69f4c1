#pragma once
// The document side of a module from a library that exports makeModule:
// besides CPlugin's, a GUI instance of the library's, which may give the
// module a face of its own on the panel (the owner-drawn widget), keep
// GUI-side pins, and talk to the module's engine object through "sdk"
// messages. The instance calls back through CPlugin2::dispatcher (host
// opcodes 0 to 32).
//
// Painting: the face paints into a buffer of its size that the module
// owns; the buffer then goes onto the panel through the clip, so a face
// partly covered or scrolled half out never paints over its neighbours.
// Visuals and fonts reach the library as numbers of this module's own
// tables (external_visual_table.h), never as addresses.
//
// Stored as "CPlugin2", schema 1: CPlugin's record, then the panel
// rectangle (four int32). Face flags, size and the GUI instance are not
// stored. UI thread only.

#include "document/hasOwnerDrawn.h"
#include "framework/gui/CBitmap.h"
#include "hosting/CPlugin.h"
#include "hosting/external_engine_object.h"
#include "hosting/external_visual_table.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDC;
struct sdk_payload;

class CPlugin2 : public CPlugin, public hasOwnerDrawn, public external_module_host {
    QV_DECLARE_SERIAL(CPlugin2)

public:
    // Face sizes the instance may ask for; 0 or less: no face.
    static constexpr int max_face_extent = 4096;
    // Longest text taken from the instance, in bytes.
    static constexpr int max_text_bytes = 1000;
    // Face flags (host opcodes 4 and 13).
    enum : int32_t {
        face_marks_visual = 0x1, // the module's visual keeps its own size (0x20)
        face_panel_only = 0x2,   // ... and the face shows on the panel only
    };

    explicit CPlugin2(Module_Info* type = nullptr);
    // Opcode 1 to the GUI instance, then the module goes.
    ~CPlugin2() override;

    // Loading only: CPlugin's record, then the panel rectangle.
    void Serialize(CArchive& ar) override;
    // The module's set-up, then the GUI instance is made and told opcode 0
    // with the set-up flag.
    void Setup(bool loaded) override;
    CVisualOb* CreateVisual(int view_kind) override;
    // The title, then the face once the instance gave it a width.
    void PopulateVisual(CVisualOb* visual) override;
    // The panel's rectangle is the module's own ((0, 0, -1, -1) until
    // set; a change is heard as code 35 with 0x80).
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    // Opcode 10: true while the instance answers non-zero.
    bool OnIdle() override;
    void SendPlugValueToDsp(CPlug2* plug) override;
    // A GUI-side pin's value changed: opcode 7.
    void OnControlChanged(generic_control* c) override;
    void OnFeatureChanged(generic_variable* v) override;
    void OnLineConnected(CLine2* wire) override;
    void DropDanglingPlug(CPlug2* plug) override;
    // "sdk" from the engine object (hosting/sdk_message.h), handed on as
    // opcode 6. A message too short for its header or its bytes is
    // dropped, and with it the rest of the ring.
    void on_message(int32_t id, my_input_stream& stream) override;

    // --- the face (hasOwnerDrawn) ---------------------------------------------------
    // Opcode 2 with the paint record, then the buffer onto the panel.
    void Paint(CVisualOb* widget, CDC* dc) override;
    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnMouseMove(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnWidgetOpened(CVisualOb* widget) override;
    void OnWidgetClosed(CVisualOb* widget) override;
    CSize GetSize() override { return {face_width_, face_height_}; }
    bool ShowsInView(int) override { return panel_rect_.left == panel_rect_.right + 1; }

    // --- the GUI instance's host callback ---------------------------------------------
    intptr_t host_call(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) override {
        return dispatcher(opcode, index, value, ptr, opt);
    }
    // Opcodes outside 0 to 32, and arguments out of range (plug indexes,
    // visual ids, sizes, direction and datatype codes), are answered 0 and
    // change nothing.
    intptr_t dispatcher(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt);

    const qvm_gui_instance* GetGuiInstance() const { return gui_; }
    int32_t GetFaceFlags() const { return face_flags_; }
    bool GetFaceByte() const { return face_byte_; }
    // The number the instance knows the visual by (given now when new).
    int32_t VisualId(CVisualOb* visual) { return visuals_.id_of(visual); }

protected:
    void EndGuiInstance() override;
    int MakeGuiInstance() override;

private:
    struct paint_call;
    // The instance's dispatcher; 0 without an instance.
    intptr_t gui(int32_t opcode, intptr_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0);
    void gui_with_face(int32_t opcode, CVisualOb* widget, intptr_t index = 0, intptr_t value = 0,
                       float opt = 0);
    void tell_plug(int32_t opcode, const CPlug2* plug);
    void set_face_size(intptr_t width, intptr_t height);

    // Opcodes by what they touch (CPlugin2_host.cpp, CPlugin2_pins.cpp,
    // CPlugin2_visuals.cpp).
    intptr_t send_to_engine(intptr_t count, intptr_t value, const void* bytes);
    intptr_t call_outer_host(const void* call);
    intptr_t library_path_utf16(intptr_t units, void* buffer);
    intptr_t full_path_utf16(intptr_t units, void* buffer);
    intptr_t set_plug_text(intptr_t plug, const void* text);
    intptr_t plug_value_text(intptr_t plug);
    intptr_t add_gui_pin(intptr_t direction, intptr_t datatype, const void* name);
    intptr_t make_patch_parameter(intptr_t plug);
    intptr_t plug_number(intptr_t plug, void* result);
    intptr_t set_plug_number(intptr_t plug, intptr_t value, float opt);
    intptr_t set_plug_list(intptr_t plug, const void* text);
    intptr_t plug_list_utf16(intptr_t plug, intptr_t units, void* buffer);
    intptr_t remove_plug(intptr_t plug);
    intptr_t font_of(intptr_t visual, intptr_t name, void* info);
    intptr_t capture(int32_t opcode, const void* record);
    intptr_t map_point(intptr_t from, intptr_t to, void* point);
    intptr_t point_to_screen(intptr_t visual, void* point);
    intptr_t repaint(intptr_t visual, const void* rect);
    intptr_t window_handle(intptr_t visual, bool owner);
    intptr_t draw_text(const void* record);

    qvm_gui_instance* gui_ = nullptr; // the library's
    int32_t face_flags_ = 0;
    int face_width_ = 0;
    int face_height_ = 0;
    bool face_byte_ = false;
    CRect panel_rect_{0, 0, -1, -1};
    std::vector<CVisualOb*> open_faces_; // told to the instance (opcode 8), not yet closed
    external_visual_table visuals_;
    external_font_table fonts_;
    std::string value_text_;               // opcode 7's answer, until its next call
    std::unique_ptr<sdk_payload> message_; // an "sdk" payload on its way to the instance
    CBitmap face_buffer_;                  // the picture the instance paints
    paint_call* painting_ = nullptr;       // the paint under way
};
