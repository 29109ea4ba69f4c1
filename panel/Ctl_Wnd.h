#pragma once
// A module's own window on a view: a bordered box holding a one-column
// grid, which the module fills (CDocOb::PopulateVisual): the title, then
// the module's face, each child in a row of its own. Panel controls that
// draw no frame of their own show in it on the panel; every module shows
// in it in the structure view. UI thread only.

#include "panel/CBorder.h"

class CGroup;

class Ctl_Wnd : public CBorder {
public:
    static constexpr uint32_t window_flags = 0x204700;

    explicit Ctl_Wnd(CDocOb* module);
    ~Ctl_Wnd() override;

    // Builds the grid and asks the module to fill it, then takes the
    // module's place with the size the content needs (at least the stored
    // size when the content keeps its own size, 0x20).
    void Open() override;
    void Close() override;
    // Everything but the grid itself goes into a new row of the grid.
    void AddChild(CVisualOb* child, bool at_front) override;
    // The module's title changes are its label's business; a selection
    // change repaints the plugs' wires.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // Plug labels move their wire points along.
    void SetRect(const CRect& r) override;
    void Paint(CDC* dc) override;
    void OnPaintLButtonDblClk(unsigned flags, int x, int y) override;
    // A panel control's hint, " : " when there is one, and its value text.
    CString GetToolTipText() override;

    CGroup* GetGrid() const { return grid_; }

private:
    void tell_plug_labels(int code);

    CGroup* grid_ = nullptr; // owned through the child slot
};
