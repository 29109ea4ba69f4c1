#pragma once
// What the views of a plug-in document share: the view kind, one child
// visual (the panel the shown container fills it with), the skin named
// "default", and the host's window the view's window is made in. It keeps
// its rectangle itself, so the editor's size never becomes the shown
// container's place on its parent's panel. UI thread only.

#include "framework/gui/gui_types.h"
#include "panel/CWndOb.h"

class CCorvaluneViewBase : public CWndOb {
public:
    // The structure view's kind unless a view says otherwise.
    explicit CCorvaluneViewBase(int view_kind = 256);
    // Tells the shown container this view is no longer open on it.
    ~CCorvaluneViewBase() override;

    SkinInfo* GetSkin() override;
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_single(child_); }
    int GetViewKind() override { return view_kind_; }
    void SetRect(const CRect& r) override;
    CRect GetRect() override { return own_rect(); }

    CVisualOb* GetChild() const { return child_; }
    native_window GetHostWindow() const { return host_window_; }
    void SetHostWindow(native_window w) { host_window_ = w; }

protected:
    // The open-view mark of this kind off in the shown container.
    void forget_open_view();

private:
    CVisualOb* child_ = nullptr;
    int view_kind_;
    native_window host_window_ = 0;
};
