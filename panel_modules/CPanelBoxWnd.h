#pragma once
// The panel face of a "Panel Group" (CPanelBox2): a frame sliced from the
// skin image "lines" with the title set into its top edge in the font
// category "panel_group". It lies beneath the controls it surrounds
// (layer 1) and only its band takes the mouse: a click inside the frame
// reaches the control under it, one on the band selects the group.
//
// The image: in its top-left frame_size block (fw x fh) the four corners
// as quarters, one pixel apart; below it a horizontal edge strip, right of
// it a vertical one, both t = width - fw thick; its "line_end_length" (L)
// is the length of the ends beside the title. Without the image nothing is
// drawn; edges are left out where t, fw - 2L or fh - 2L is not positive.
//
// UI thread only.

#include "panel/CPaintObject.h"
#include "panel/SkinBitmapRef.h"

class CPanelBox2;

class CPanelBoxWnd : public CPaintObject {
public:
    static constexpr uint32_t window_flags = 0x720;
    static constexpr int band_margin = 4;

    explicit CPanelBoxWnd(CPanelBox2* box);
    ~CPanelBoxWnd() override;

    // A new title repaints.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // Listens to the group and takes the image afresh.
    void Open() override;
    // Only the frame band, not the inside.
    bool HitTest(CPoint p) override;
    bool AcceptsMouse() override { return true; }
    int GetLayer() override { return 1; }
    // The group is selected alone.
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void Paint(CDC* dc) override;

    // The frame's image; none until opened or without one.
    CAnimBitmap* GetImage() const { return lines_.get(); }
    // The frame thickness (0 without an image) and the title font's
    // character height.
    int Thickness() const;
    int TitleHeight();

private:
    void paint_edges(CDC* dc, const CRect& frame, int top_start);

    SkinBitmapRef lines_;
};
