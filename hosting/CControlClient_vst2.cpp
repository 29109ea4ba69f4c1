/*
 * Hosts a plug-in's own editor inside the panel. Open makes a child window, then a native window
 * within it whose handle the wrapper's editor receives; FollowVisual afterwards keeps that native
 * window in step with moves, scrolling and visibility. The wrapper is borrowed, so ForgetWrapper
 * has to be called while it still exists if it goes first. Closing always runs from the editor
 * outwards to the windows.
 */
#include "hosting/CControlClient_vst2.h"

#include "document/widget_factory.h"
#include "framework/gui/headless_backend.h"
#include "framework/gui/window_system.h"
#include "hosting/VST_Wrapper.h"
#include "panel/ScrollDecorator.h"

#include <algorithm>

// back is the address of a pointer kept elsewhere. It is set to this object here and cleared in
// the destructor, unless it has come to point at another one.
CControlClient_vst2::CControlClient_vst2(VST_Wrapper* wrapper, CControlClient_vst2** back)
    : wrapper_(wrapper), back_(back) {
    SetFlags(VF_OWNED_BY_PARENT, true);
    if (back_) *back_ = this;
}

CControlClient_vst2::~CControlClient_vst2() {
    close_editor();
    if (back_ && *back_ == this) *back_ = nullptr;
}

bool CControlClient_vst2::editor_allowed() {
    if (!wrapper_ || !wrapper_->IsLoaded()) return false;
    qv::gui::window_system* s = qv::gui::window_system::get();
    if (!s) return false;
    // On a real display any loaded plug-in may open its editor; on the headless one only a plug-in
    // that claims this ability.
    if (!dynamic_cast<qv::gui::headless_backend*>(&s->display())) return true;
    return wrapper_->CanDo(recorder_can_do);
}

CSize CControlClient_vst2::ask_size() {
    if (!editor_allowed()) return {default_side, default_side};
    const CRect r = wrapper_->GetEditorRect();
    // An empty rectangle from the plug-in still gives 1 by 1, so no side is zero.
    return {std::max(r.Width(), 1), std::max(r.Height(), 1)};
}

CSize CControlClient_vst2::GetPreferredSize() {
    // The plug-in is asked only once; after that, open_editor alone changes the size.
    if (!size_known_) {
        size_ = ask_size();
        size_known_ = true;
    }
    return size_;
}

it_visual_ob* CControlClient_vst2::CreateChildIterator() {
    area_.SetRect(CRect(CPoint(), GetRect().Size()));
    return new it_visual_ob_single(area_slot_);
}

void CControlClient_vst2::Open() {
    if (GetSafeHwnd()) return CVisualOb::Open();
    CWndOb* ancestor = GetWndOb();
    CWnd* parent = ancestor ? ancestor->GetWnd() : nullptr;
    // Without a parent window, or if creation fails, nothing is opened and the editor stays
    // closed.
    if (!parent || !parent->GetSafeHwnd()) return;
    if (!CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, GetRectInWindow(), parent, child_id)) return;
    CVisualOb::Open();
    open_editor();
}

void CControlClient_vst2::open_editor() {
    if (!editor_allowed()) return;
    CRect client;
    CWnd::GetClientRect(&client);
    if (!native_.create(this, client)) return;
    // Forgetting the last place and state makes FollowVisual position the new native window before
    // the editor opens in it.
    placed_ = CRect();
    shown_ = false;
    FollowVisual();
    wrapper_->OpenEditor(reinterpret_cast<void*>(native_.handle()));
    editor_opened_ = true;
    // Some editors know their size only once they are open.
    const CSize now = ask_size();
    if (now == size_) return;
    size_ = now;
    // The top left corner stays. The parent is fitted to the new size before the scroll bars are
    // updated and the native window follows.
    SetRect(CRect(GetRect().TopLeft(), now));
    if (CVisualOb* p = GetParent()) p->FitToContent(this);
    if (auto* scroller = dynamic_cast<ScrollDecorator*>(GetParent())) scroller->UpdateScrollBars();
    FollowVisual();
}

void CControlClient_vst2::close_editor() {
    // The editor goes before the native window it lives in. The flag makes repeated calls
    // harmless, as from Close and then the destructor.
    if (editor_opened_ && wrapper_ && wrapper_->IsEditorOpen()) wrapper_->CloseEditor();
    editor_opened_ = false;
    native_.destroy();
    shown_ = false;
}

void CControlClient_vst2::Close() {
    close_editor();
    CWndOb::Close();
}

void CControlClient_vst2::ForgetWrapper() {
    close_editor();
    wrapper_ = nullptr;
    // Cleared so that the destructor does not write through an address whose owner may be gone.
    back_ = nullptr;
}

bool CControlClient_vst2::shown_in_ancestors() {
    if (!CWnd::IsWindowVisible()) return false;
    CRect r;
    CWnd::GetWindowRect(&r);
    for (CWnd* p = CWnd::GetParent(); p; p = p->GetParent()) {
        CRect area;
        p->GetClientRect(&area);
        p->ClientToScreen(&area);
        // The visible part shrinks at each ancestor: a window spanning 0 to 100, cut to 0 to 50 by
        // its parent, is hidden if the next one starts at 60.
        if (!r.IntersectRect(r, area)) return false;
    }
    return true;
}

void CControlClient_vst2::FollowVisual() {
    if (!native_.handle() || !GetSafeHwnd()) return;
    CRect client;
    CWnd::GetClientRect(&client);
    CRect screen = client;
    CWnd::ClientToScreen(&screen);
    const bool on = shown_in_ancestors();
    // Screen coordinates are compared because a scrolled or moved ancestor leaves the client
    // rectangle unchanged. Nothing is done when neither place nor visibility differs, so the many
    // callers cost little.
    if (screen == placed_ && on == shown_) return;
    placed_ = screen;
    native_.move(client);
    if (on != shown_) native_.show(on);
    shown_ = on;
}

void CControlClient_vst2::OnNotify(Notifier* notifier, int code, intptr_t datum) {
    // A scroll notice comes without a notifier; the child window is placed first, since the native
    // window's position is worked out from it.
    if (code == scroll_notice && !notifier) {
        place_window();
        FollowVisual();
        return;
    }
    CVisualOb::OnNotify(notifier, code, datum);
}

void CControlClient_vst2::OnMove(int, int) { FollowVisual(); }
void CControlClient_vst2::OnSize(UINT, int, int) { FollowVisual(); }
void CControlClient_vst2::OnShowWindow(bool, UINT) { FollowVisual(); }
