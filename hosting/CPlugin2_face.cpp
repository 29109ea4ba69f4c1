// The module's face on the panel: painted by the GUI instance into a buffer
// of the face's size, which then goes onto the panel through the clip; the
// widget's mouse and open/close events go to the instance in face
// coordinates, with the widget's number.
#include "hosting/CPlugin2.h"

#include "document/CVisualOb.h"
#include "framework/gui/CDC.h"

#include <algorithm>
#include <cstring>

// The paint under way: the record the instance got and the context that
// draws into its buffer (host opcode 32).
struct CPlugin2::paint_call {
    qvm_paint record{};
    CDC buffer;
};

void CPlugin2::Paint(CVisualOb*, CDC* dc) {
    if (!gui_ || !dc || painting_ || face_width_ <= 0 || face_height_ <= 0) return;
    const int w = face_width_, h = face_height_;
    CRect clip, dirty;
    dc->GetClipBox(&clip);
    if (!dirty.IntersectRect(clip, CRect(0, 0, w, h))) return;
    if (face_buffer_.GetWidth() != w || face_buffer_.GetHeight() != h) {
        face_buffer_.DeleteObject();
        if (!face_buffer_.CreateSection(w, h)) return;
    }
    paint_call call;
    if (!call.buffer.CreateCompatibleDC(nullptr)) return;
    call.buffer.SelectObject(&face_buffer_);
    // What lies under the face; the rest of the buffer is never shown.
    call.buffer.BitBlt(dirty.left, dirty.top, dirty.Width(), dirty.Height(), dc, dirty.left, dirty.top,
                       SRCCOPY);
    call.record = {face_buffer_.GetBits(), w, w, h, dirty.left, dirty.top, dirty.right, dirty.bottom};
    painting_ = &call;
    gui(2, 0, 0, &call.record);
    painting_ = nullptr;
    dc->BitBlt(dirty.left, dirty.top, dirty.Width(), dirty.Height(), &call.buffer, dirty.left, dirty.top,
               SRCCOPY);
}

void CPlugin2::OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) {
    gui_with_face(3, widget, x, y, static_cast<float>(flags));
}

void CPlugin2::OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) {
    gui_with_face(4, widget, x, y, static_cast<float>(flags));
}

void CPlugin2::OnMouseMove(CVisualOb* widget, unsigned flags, int x, int y) {
    gui_with_face(5, widget, x, y, static_cast<float>(flags));
}

void CPlugin2::OnWidgetOpened(CVisualOb* widget) {
    if (!widget) return;
    open_faces_.push_back(widget);
    gui_with_face(8, widget);
}

void CPlugin2::OnWidgetClosed(CVisualOb* widget) {
    if (!widget) return;
    gui_with_face(9, widget);
    std::erase(open_faces_, widget);
    visuals_.forget(widget);
}

intptr_t CPlugin2::draw_text(const void* record) {
    const auto* t = static_cast<const qvm_text*>(record);
    if (!t || !painting_ || t->paint != &painting_->record || !t->text) return 0;
    CFont* font = fonts_.find(t->font);
    if (!font) return 0;
    const CString text(t->text, static_cast<int>(::strnlen(t->text, max_text_bytes)));
    CDC& dc = painting_->buffer;
    dc.SelectObject(font);
    dc.SetTextColor(static_cast<COLORREF>(t->colour & 0xFFFFFF));
    dc.SetBkMode(TRANSPARENT);
    const UINT align = t->align == QVM_TEXT_CENTRE  ? TA_CENTER
                       : t->align == QVM_TEXT_RIGHT ? TA_RIGHT
                                                    : TA_LEFT;
    dc.SetTextAlign(align | TA_TOP);
    constexpr intptr_t reach = 4 * max_face_extent;
    dc.TextOut(static_cast<int>(std::clamp(t->x, -reach, reach)),
               static_cast<int>(std::clamp(t->y, -reach, reach)), text);
    return dc.GetTextExtent(text).cx;
}
