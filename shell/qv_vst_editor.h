#pragma once
// The effect's editor: the panel of the patch's top module in the host's
// window. Nothing of the window layer starts before the host opens it, so a
// host without a display never needs one; on X and on Windows the layer
// embeds in the host's window, in tests and tools it uses the headless
// display already running. A host window the X server does not know yet (the host made it
// on a connection of its own and has not sent it) is taken as given: the
// panel comes at the first idle call that finds the window. While the panel
// is open the editor's idle call pumps the engine's messages and the
// display's events; while it is closed the effect's idle call pumps the
// messages.
//
// Threads: the editor runs on the thread that opens it, which needs not be
// the one that constructed the effect; idle calls pump the display's
// events on that thread only. Every call takes the UI-side lock
// (ui_call_lock.h), so open, idle and close never overlap whatever threads
// the host uses, and a close waits for an idle call in progress.

#include "framework/gui/editor_session.h"
#include "framework/vst2/AEffEditor.h"
#include "framework/geometry.h"

#include <memory>

class CCorvaluneAppBase;
class CCorvaluneViewVST;
class CDocOb;

class qv_vst_editor : public AEffEditor {
public:
    // The panel of top (not owned) at the panel size given, which the
    // rectangle holds cut to 0..32767.
    qv_vst_editor(AudioEffect* effect, CCorvaluneAppBase& app, CDocOb* top, CSize panel);
    // Closes an open panel first.
    ~qv_vst_editor() override;

    // The panel's size; answers true, open or not.
    bool getRect(ERect** rect) override;
    // Fills a new view with the top module's panel in the host's window;
    // an open view closes first. False, the effect working on, for a null
    // parent, one the display does not know and will not learn of, or a
    // window the layer refuses.
    bool open(void* parent) override;
    // Closes the view, its menus, tool tips and dialogs; nothing when closed.
    void close() override;
    bool isOpen() const override { return view_flag_8(); }
    void idle() override;
    // Keys the host passes on go where the display's keys go (the focus
    // holder, else the panel's key target); 1 when something on the panel
    // takes keys (an edit box with the focus, a key target), 0 else and
    // while closed, so that the host acts on the key itself.
    VstInt32 onKeyDown(VstKeyCode& key) override { return host_key(key, true); }
    VstInt32 onKeyUp(VstKeyCode& key) override { return host_key(key, false); }

    // The view is open (its visual-object flag 8).
    bool view_flag_8() const;
    // The view while it is open; none else.
    CCorvaluneViewVST* GetView() const { return view_.get(); }

private:
    // The view in the host's window, once the display knows that window.
    bool show_panel();
    VstInt32 host_key(const VstKeyCode& key, bool down);

    CCorvaluneAppBase& app_;
    CDocOb* top_;
    ERect rect_{};
    std::unique_ptr<CCorvaluneViewVST> view_;
    qv::gui::editor_session session_;
};
