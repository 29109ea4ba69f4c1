#pragma once
// The track bar: a thumb that slides along a channel between the low bound
// (top, or left) and the high bound, with tick marks (TBS_AUTOTICKS every
// tick frequency; TBS_LEFT, TBS_BOTH, TBS_NOTICKS place them). The thumb
// is dragged (TB_THUMBTRACK while moving, TB_THUMBPOSITION where let go), a
// press beside it pages towards the pointer (repeated while held), and the
// keys step it: up and left by a line towards the low bound, down and right
// towards the high one, Page Up and Page Down by a page, Home and End to
// the bounds. Each move tells the parent WM_VSCROLL (TBS_VERT) or
// WM_HSCROLL with its code and this control; a finished move tells
// TB_ENDTRACK. UI thread only.

#include "framework/gui/control_constants.h"

#include <vector>

class CSliderCtrl : public CWnd {
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    // A low bound above the high one is swapped; the position follows.
    void SetRange(int min, int max, bool redraw = false);
    void SetRangeMin(int min, bool redraw = false) { SetRange(min, max_, redraw); }
    void SetRangeMax(int max, bool redraw = false) { SetRange(min_, max, redraw); }
    void GetRange(int& min, int& max) const { min = min_, max = max_; }
    int GetRangeMin() const { return min_; }
    int GetRangeMax() const { return max_; }
    void SetPos(int pos); // clamped to the range
    int GetPos() const { return pos_; }
    // Automatic ticks every that many positions (at least 1).
    void SetTicFreq(int frequency);
    int GetLineSize() const { return line_; }
    int SetLineSize(int size); // answers the old one
    int GetPageSize() const { return page_ > 0 ? page_ : std::max(1, (max_ - min_) / 5); }
    int SetPageSize(int size);
    // The positions that carry a tick, the bounds included.
    std::vector<int> tick_positions() const;
    int GetNumTics() const { return int(tick_positions().size()); }
    void GetChannelRect(CRect* r) const;
    void GetThumbRect(CRect* r) const;

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }
    void OnLButtonDown(UINT flags, CPoint p) override;
    void OnMouseMove(UINT flags, CPoint p) override;
    void OnLButtonUp(UINT flags, CPoint p) override;
    void OnCaptureChanged(CWnd* next) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT key, UINT repeat, UINT flags) override;
    void OnTimer(UINT_PTR id) override;
    void OnSetFocus(CWnd*) override { Invalidate(false); }
    void OnKillFocus(CWnd*) override { Invalidate(false); }
    void OnEnable(bool) override { Invalidate(false); }
    UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }

private:
    bool vertical() const { return (GetStyle() & TBS_VERT) != 0; }
    int along(CPoint p) const { return vertical() ? p.y : p.x; }
    // The span of the thumb's centre, along the channel.
    int track_start() const;
    int track_end() const;
    int centre_of(int pos) const;
    int position_at(int along) const;
    // Moves and tells the parent; false when the control went away.
    bool move(int pos, UINT code);
    void notify(UINT code);
    void page_towards_pointer();

    int min_ = 0, max_ = 100, pos_ = 0;
    int tick_frequency_ = 1;
    int line_ = 1, page_ = 0; // 0: a fifth of the range
    enum class drag { none, thumb, page } drag_ = drag::none;
    int grab_offset_ = 0; // from the thumb's centre to the pointer
    int page_direction_ = 0;
    CPoint pointer_;
    bool key_moved_ = false;
};
