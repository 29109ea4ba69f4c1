// Host opcodes on the visuals the module's faces were given, named by their
// numbers: fonts of their skins, the mouse capture, points between them and
// to the screen, repaints, window handles.
#include "hosting/CPlugin2.h"

#include "document/CVisualOb.h"
#include "framework/gui/window_manager.h"
#include "panel/CWndOb.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"

#include <cstring>

// ptr: size, colour, background, style flags and character height.
intptr_t CPlugin2::font_of(intptr_t visual, intptr_t name, void* info) {
    CVisualOb* v = visuals_.find(visual);
    SkinInfo* skin = v ? v->GetSkin() : nullptr;
    if (!skin) return 0;
    const auto* given = reinterpret_cast<const char*>(name);
    CString category = given ? CString(given, static_cast<int>(::strnlen(given, max_text_bytes))) : CString();
    category.MakeLower();
    const SkinFontInfo& f = skin->GetFontInfo(category);
    if (info) {
        const int32_t fields[5] = {f.size, f.colour, f.background, static_cast<int32_t>(f.flags),
                                   static_cast<int32_t>(f.GetCharSize().cy)};
        std::memcpy(info, fields, sizeof fields);
    }
    return fonts_.handle_of(f.family, f.size, f.GetFont());
}

// ptr: three int32, the third the visual (opcodes 18 to 20).
intptr_t CPlugin2::capture(int32_t opcode, const void* record) {
    int32_t words[3] = {};
    if (!record) return 0;
    std::memcpy(words, record, sizeof words);
    CVisualOb* v = visuals_.find(words[2]);
    if (!v) return 0;
    const bool holds = v->GetCapture() == v;
    if (opcode == 18) v->SetCapture();
    if (opcode == 19 && holds) v->ReleaseCapture();
    return opcode == 20 && holds ? 1 : 0;
}

intptr_t CPlugin2::map_point(intptr_t from, intptr_t to, void* point) {
    CVisualOb* a = visuals_.find(from);
    CVisualOb* b = visuals_.find(to);
    if (!a || !b || !point) return 0;
    int32_t xy[2];
    std::memcpy(xy, point, sizeof xy);
    const CPoint p = a->MapPointTo(b, CPoint(xy[0], xy[1]));
    xy[0] = p.x;
    xy[1] = p.y;
    std::memcpy(point, xy, sizeof xy);
    return 0;
}

intptr_t CPlugin2::point_to_screen(intptr_t visual, void* point) {
    CVisualOb* v = visuals_.find(visual);
    if (!v || !point) return 0;
    int32_t xy[2];
    std::memcpy(xy, point, sizeof xy);
    const CPoint p = v->ClientToScreen(CPoint(xy[0], xy[1]));
    xy[0] = p.x;
    xy[1] = p.y;
    std::memcpy(point, xy, sizeof xy);
    return 0;
}

// ptr: left, top, right, bottom in the visual's coordinates.
intptr_t CPlugin2::repaint(intptr_t visual, const void* rect) {
    CVisualOb* v = visuals_.find(visual);
    if (!v || !rect) return 0;
    int32_t r[4];
    std::memcpy(r, rect, sizeof r);
    v->InvalidateArea(CRect(r[0], r[1], r[2], r[3]));
    return 0;
}

// The display's window that a window shows in: the editor's, as the
// layer's child windows are drawn inside it. Opcode 12 asks for a visual's
// own window (none for a windowless one); opcode 27 for a framework
// window, which a library names by a visual's number: the window the
// visual is drawn in. 0 on a display without windows (headless).
intptr_t CPlugin2::window_handle(intptr_t visual, bool owner) {
    CVisualOb* v = visuals_.find(visual);
    CWnd* w = nullptr;
    if (v && owner) w = v->GetOwnerWnd();
    else if (CWndOb* own = v ? v->AsWndOb() : nullptr) w = own->GetWnd();
    return w ? static_cast<intptr_t>(qv::gui::display_window_of(w->GetSafeHwnd())) : 0;
}
