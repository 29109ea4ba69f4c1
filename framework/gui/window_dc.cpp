/*
 * Ties each device context to the surface and clip of one window for its lifetime. A constructor
 * looks the window up and attaches; the destructor reports what was drawn as damage, which a later
 * pump composes and presents. begin_paint and end_paint must come as a pair, while client and
 * window contexts attach by themselves. Windows are found again by handle at the end, since they
 * may have been destroyed meanwhile.
 */
#include "framework/gui/window_dc.h"

#include "framework/gui/window_system.h"

namespace qv::gui {

bool window_access::begin_paint(CWnd* w, CDC* dc, PAINTSTRUCT* ps) {
    *ps = PAINTSTRUCT();
    ps->hdc = dc;
    window_system* s = window_system::get();
    window_node* n = s && w ? s->find(w->GetSafeHwnd()) : nullptr;
    if (!n) return false;
    CRect client = s->client_in_window(n);
    region area = n->update;
    area.intersect(CRect(0, 0, client.Width(), client.Height()));
    bool erase = n->erase;
    // Cleared before WM_ERASEBKGND goes out, so what a handler invalidates from here on stays
    // pending for a later pass.
    n->update.clear();
    n->erase = false;
    ++n->begin_paints;
    ps->rcPaint = area.bounds();
    attach(dc, n->surf, client.TopLeft(), area);
    // Stays set when the handler returns 0: the painter must then draw the background itself.
    if (erase) ps->fErase = s->send(n->id, WM_ERASEBKGND, WPARAM(dc), 0) == 0;
    return true;
}

void window_access::end_paint(CWnd* w, PAINTSTRUCT* ps) {
    window_system* s = window_system::get();
    window_node* n = s && w ? s->find(w->GetSafeHwnd()) : nullptr;
    if (n && ps->hdc) {
        CRect r = drawable(ps->hdc).bounds();
        // From client to window coordinates: a client origin of (4, 27) moves (0, 0, 50, 20) to
        // (4, 27, 54, 47).
        r.OffsetRect(s->client_in_window(n).TopLeft());
        s->damage(n, r);
    }
    if (ps->hdc) detach(ps->hdc);
}

} // namespace qv::gui

using qv::gui::window_access;

CPaintDC::CPaintDC(CWnd* wnd) : wnd_(wnd), hwnd_(wnd ? wnd->GetSafeHwnd() : 0) {
    window_access::begin_paint(wnd, this, &m_ps);
}

CPaintDC::~CPaintDC() {
    // The window may have gone while painting; then nothing shows.
    if (CWnd::FromHandle(hwnd_) == wnd_) window_access::end_paint(wnd_, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) {
    qv::gui::window_system* s = qv::gui::window_system::get();
    qv::gui::window_node* n = s && wnd ? s->find(wnd->GetSafeHwnd()) : nullptr;
    if (!n) return;
    hwnd_ = n->id;
    CRect client = s->client_in_window(n);
    offset_ = client.TopLeft();
    window_access::attach(this, n->surf, client.TopLeft(), qv::gui::region(CRect(0, 0, client.Width(), client.Height())));
}

CClientDC::~CClientDC() {
    qv::gui::window_system* s = qv::gui::window_system::get();
    qv::gui::window_node* n = s ? s->find(hwnd_) : nullptr;
    if (!n) return;
    // Anything drawn shows at the next pump.
    CRect r = window_access::drawable(this).bounds();
    r.OffsetRect(offset_);
    s->damage(n, r);
}

// The base gets no window and attaches nothing, but its destructor still reports the damage
// through the hwnd_ set here.
CWindowDC::CWindowDC(CWnd* wnd) : CClientDC(nullptr) {
    qv::gui::window_system* s = qv::gui::window_system::get();
    qv::gui::window_node* n = s && wnd ? s->find(wnd->GetSafeHwnd()) : nullptr;
    if (!n) return;
    hwnd_ = n->id;
    window_access::attach(this, n->surf, {}, qv::gui::region(CRect(0, 0, n->rect.Width(), n->rect.Height())));
}
