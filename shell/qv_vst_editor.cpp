/*
 * Shows a panel view inside the host's window in two stages: the session takes the window, then
 * show_panel builds the view in it. open does both when the window is found at once; otherwise the
 * session waits and each idle call tries to attach, with systemWindow kept for show_panel. open
 * and idle call close while they hold ui_call_lock, so they rely on that lock nesting on one
 * thread.
 */
#include "shell/qv_vst_editor.h"

#include "document/CDocOb.h"
#include "framework/gui/window_manager.h"
#include "shell/CCorvaluneAppBase.h"
#include "shell/CCorvaluneViewVST.h"
#include "shell/host_key_code.h"
#include "shell/ui_call_lock.h"

#include <algorithm>

namespace {
// The top of the 16-bit range of the rectangle's fields: a panel 40000 wide is given as 32767, one
// 0 wide as 1.
constexpr int max_coordinate = 32767;

// Never an empty rectangle: a host makes its window from it, and the X
// server refuses a window of no size with an error that ends the host.
VstInt16 coordinate(int v) { return static_cast<VstInt16>(std::clamp(v, 1, max_coordinate)); }
} // namespace

qv_vst_editor::qv_vst_editor(AudioEffect* effect, CCorvaluneAppBase& app, CDocOb* top, CSize panel)
    : AEffEditor(effect), app_(app), top_(top) {
    rect_.top = 0;
    rect_.left = 0;
    rect_.bottom = coordinate(panel.cy);
    rect_.right = coordinate(panel.cx);
}

qv_vst_editor::~qv_vst_editor() { close(); }

bool qv_vst_editor::getRect(ERect** rect) {
    if (!rect) return false;
    *rect = &rect_;
    return true;
}

bool qv_vst_editor::view_flag_8() const { return view_ && view_->IsOpen(); }

bool qv_vst_editor::open(void* parent) {
    ui_call_lock lock;
    if (!parent) {
        qv::gui::editor_session::refuse_no_window();
        return false;
    }
    close();
    if (!session_.open(reinterpret_cast<native_window>(parent))) return false;
    systemWindow = parent;
    // A session still waiting for its window skips this step, and the host gets true with no panel
    // yet; idle then calls show_panel. isOpen answers false until that has worked.
    if (session_.is_open() && !show_panel()) {
        close();
        return false;
    }
    return true;
}

bool qv_vst_editor::show_panel() {
    view_ = std::make_unique<CCorvaluneViewVST>(&app_.GetUndoManager());
    view_->SetDocOb(top_);
    // A panel without a size still gets a window.
    view_->SetRect(CRect(0, 0, std::max<int>(rect_.right, 1), std::max<int>(rect_.bottom, 1)));
    view_->SetHostWindow(reinterpret_cast<native_window>(systemWindow));
    if (top_) top_->PopulateView(view_.get());
    // The document, rectangle and host window are set and the view is filled before it opens.
    // Success is read from IsOpen, and on false the caller has to call close.
    view_->Open();
    return view_->IsOpen();
}

VstInt32 qv_vst_editor::host_key(const VstKeyCode& key, bool down) {
    ui_call_lock lock;
    if (!view_flag_8() || !view_->HasWindow()) return 0;
    const host_key_code k = host_key_from_vst(key);
    if (!k.vk && !k.character) return 0;
    // Asked before the key is sent, because handling the key may itself change what holds the
    // focus.
    const bool used = view_->TakesKeys();
    if (!qv::gui::send_host_key(view_->GetSafeHwnd(), down, k.vk, k.character, k.shift, k.control)) return 0;
    return used ? 1 : 0;
}

void qv_vst_editor::close() {
    ui_call_lock lock;
    // Reverse of the opening order: the view goes first, then the session that holds the host's
    // window. Each step copes with a part that never opened, so open can call this at any time.
    if (view_) {
        view_->Close();
        view_.reset();
    }
    session_.close();
    systemWindow = nullptr;
}

void qv_vst_editor::idle() {
    ui_call_lock lock;
    AEffEditor::idle();
    if (session_.waiting()) {
        if (!session_.attach()) {
            // Not there yet, or given up on: then the editor stays closed.
            if (!session_.waiting()) systemWindow = nullptr;
            app_.PumpMessages();
            return;
        }
        if (!show_panel()) {
            close();
            return;
        }
    }
    if (!view_flag_8()) return;
    app_.PumpMessages();
    qv::gui::pump();
}
