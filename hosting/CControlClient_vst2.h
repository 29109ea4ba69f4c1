#pragma once
// A hosted plug-in's own editor inside the panel: the layer window (child id
// 88) carries a real window of the display that the plug-in is given as its
// parent (effEditOpen, the window id as ptr, value 0). Our own X connection
// is never handed over: it is opened without XInitThreads, and a plug-in
// may call X from threads of its own. The real window follows the visual
// (layout, scrolling) and is hidden while the visual is hidden or scrolled
// out of every ancestor; it is destroyed after effEditClose.
//
// The editor is asked for its rectangle and opened only on a real display.
// On the headless display of tests and tools its made-up window goes only
// to the test plug-ins that answer canDo (recorder_can_do): a foreign
// plug-in would call X with a window that does not exist (and some crash
// asking for their rectangle without a display), so it gets no editor call
// there and keeps a 20 x 20 place.
//
// UI thread only.

#include "framework/gui/native_child_window.h"
#include "hosting/CControlClient.h"

class VST_Wrapper;

class CControlClient_vst2 : public CControlClient {
public:
    static constexpr UINT child_id = 88;
    static constexpr const char* recorder_can_do = "qvRecordsEditorCalls";
    // The place an editor without a rectangle gets.
    static constexpr int default_side = 20;
    // The scroll position notice of the scrolling window around the client.
    static constexpr int scroll_notice = 13;

    // wrapper: not owned. back: the owner's slot for the open client,
    // cleared when the client goes.
    explicit CControlClient_vst2(VST_Wrapper* wrapper, CControlClient_vst2** back = nullptr);
    // Closes the editor, then the windows go.
    ~CControlClient_vst2() override;

    // The window, then the editor in it.
    void Open() override;
    // effEditClose, the real window, then the layer window.
    void Close() override;
    // The editor's rectangle (asked once before the editor opens and again
    // after), at least 1 x 1; 20 x 20 for none or an empty one.
    CSize GetPreferredSize() override;
    // One child standing for the editor's area: what measures the client's
    // children (the scrolling window around it) sees the editor's size.
    it_visual_ob* CreateChildIterator() override;
    // The scrolling window moved the view: the window follows.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;

    // Places and shows or hides the real window as the visual now is; does
    // nothing when nothing changed (the owner calls it at idle time, since
    // an ancestor's move reaches no descendant).
    void FollowVisual();
    // The owner is going, or unloads its plug-in: no call reaches it later.
    void ForgetWrapper();

    bool IsEditorOpen() const { return editor_opened_; }
    native_window GetNativeHandle() const { return native_.handle(); }

protected:
    using CVisualWnd::OnNotify;
    void OnMove(int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnShowWindow(bool show, UINT status) override;

private:
    // Nothing of it paints or takes the mouse.
    struct editor_area : CVisualOb {
        void Invalidate(bool) override {}
        void Draw(CDC*) override {}
        CRect GetClientRect() override { return CRect(CPoint(), GetRect().Size()); }
        bool HitTest(CPoint) override { return false; }
    };

    bool editor_allowed();
    CSize ask_size();
    bool shown_in_ancestors();
    void open_editor();
    void close_editor();

    VST_Wrapper* wrapper_;
    CControlClient_vst2** back_;
    qv::gui::native_child_window native_;
    bool editor_opened_ = false;
    bool size_known_ = false;
    CSize size_;
    // What the real window was last given.
    CRect placed_;
    bool shown_ = false;
    editor_area area_;
    CVisualOb* area_slot_ = &area_;
};
