/*
 * Lets tests watch the visual tree at work: handlers write what reaches them to the event log, and
 * most then pass it on to CPaintObject, so the real behaviour still runs. The entry is written
 * before the call to the base, which puts an object's own line ahead of those its parent or shown
 * object adds. Painting either fills through the device context or blends straight into its
 * bitmap. Both add methods place a child at the back and open it only under an open parent.
 */
#include "tests/panel/visual_fixture.h"

#include "framework/gui/CMenu.h"

namespace visual_test {

void shown_doc::AddContextMenuItems(CMenu* menu) { menu->AppendMenu(MF_STRING, 34916, "Properties"); }

void dummy::Paint(CDC* dc) {
    if (face == look::none) return;
    CRect r = GetClientRect();
    if (face == look::opaque) {
        dc->FillSolidRect(r, colour);
        return;
    }
    // Straight into the surface, inside the clip, as the skin copies do.
    CBitmap* bmp = dc->GetCurrentBitmap();
    if (!bmp) return;
    CRect clip;
    dc->GetClipBox(&clip);
    CRect area;
    if (!area.IntersectRect(r, clip)) return;
    // The client rect and the clip are in logical coordinates; the viewport origin turns their
    // overlap into bitmap pixels, which are then limited to the bitmap's bounds.
    area.OffsetRect(dc->GetViewportOrg());
    CRect surface(0, 0, bmp->GetWidth(), bmp->GetHeight());
    if (!area.IntersectRect(area, surface)) return;
    const uint32_t mine = qv::gui::pixel_from_colour(colour);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            uint32_t below = bmp->GetPixel(x, y);
            uint32_t mixed = 0;
            // Each channel is averaged by itself, rounding down, so no carry reaches its
            // neighbour: 0xFF below and 0x00 of its own give 0x7F. The top byte ends as 0.
            for (int shift : {0, 8, 16})
                mixed |= ((((below >> shift) & 0xFF) + ((mine >> shift) & 0xFF)) / 2) << shift;
            bmp->SetPixel(x, y, mixed);
        }
}

namespace {
std::string at(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
} // namespace

void dummy::OnPaintLButtonDown(unsigned flags, int x, int y) {
    note("down " + at(x, y));
    if (delete_doc_on_press && doc_to_delete) {
        CDocOb* d = doc_to_delete;
        // Cleared before the notice goes out, so a press arriving again cannot delete the object
        // twice.
        doc_to_delete = nullptr;
        d->NotifyUntilDetached(NOTIFY_LEAVING);
        delete d;
        note("still here"); // touches the object after its shown object went
    }
    CPaintObject::OnPaintLButtonDown(flags, x, y);
}
void dummy::OnPaintLButtonUp(unsigned flags, int x, int y) {
    note("up " + at(x, y));
    CPaintObject::OnPaintLButtonUp(flags, x, y);
}
void dummy::OnPaintMouseMove(unsigned flags, int x, int y) {
    if (log_moves) note("move " + at(x, y));
    CPaintObject::OnPaintMouseMove(flags, x, y);
}
void dummy::OnPaintLButtonDblClk(unsigned, int x, int y) { note("double " + at(x, y)); }
void dummy::OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    note("key " + std::to_string(key));
    CPaintObject::OnPaintKeyDown(key, repeat, flags);
}
void dummy::KillFocus() {
    note("kill focus");
    CPaintObject::KillFocus();
}
void dummy::SetFocus() {
    // The argument is true while Shift is held. If no child takes the focus the call returns false
    // and the group takes it itself.
    if (group && FocusChildInTabOrder(GetKeyState(VK_SHIFT) < 0)) return;
    CPaintObject::SetFocus();
}
void dummy::OnCommand(int id, int x, int y) {
    note("command " + std::to_string(id) + " at " + at(x, y));
    CPaintObject::OnCommand(id, x, y);
}
void dummy::OnParentMoved(int dx, int dy) {
    note("parent moved " + at(dx, dy));
    CPaintObject::OnParentMoved(dx, dy);
}

dummy* dummy::add(std::string child_name, const CRect& r, bool owned) {
    auto* c = new dummy(std::move(child_name), log);
    // An adopted child is deleted with its parent; one merely added stays the caller's to remove
    // and delete.
    if (owned) AdoptChild(c, false);
    else AddChild(c, false);
    c->SetRect(r);
    if (IsOpen()) c->Open();
    return c;
}

dummy* root_window::add(std::string name, const CRect& r, event_log* log, CDocOb* shown) {
    auto* c = new dummy(std::move(name), log, shown);
    AdoptChild(c, false);
    c->SetRect(r);
    if (IsOpen()) c->Open();
    return c;
}

} // namespace visual_test
