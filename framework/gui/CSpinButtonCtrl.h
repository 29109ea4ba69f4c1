#pragma once
// The up-down control: two arrow buttons that step a position within a
// range, optionally beside a buddy window whose text shows the position
// (UDS_SETBUDDYINT, a plain decimal, never with separators). A press steps
// once and repeats while held; with UDS_ARROWKEYS the up and down keys of
// the control or of a buddy edit box step too. Each step asks the parent
// with UDN_DELTAPOS (a non-zero answer refuses it), then tells it WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the new position; the
// release tells SB_ENDSCROLL. The up (right) button counts up. UI thread
// only.

#include "framework/gui/control_constants.h"

class CSpinButtonCtrl : public CWnd {
public:
    bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

    // A low bound above the high one is swapped; the position follows.
    void SetRange(int lower, int upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    DWORD GetRange() const; // the upper bound in the low word, the lower in the high
    // Clamped to the range; answers the old position.
    int SetPos(int pos) { return SetPos32(pos); }
    int SetPos32(int pos);
    int GetPos() const { return GetPos32(); }
    int GetPos32() const;
    // The buddy (null: none); answers the previous one.
    CWnd* SetBuddy(CWnd* buddy);
    CWnd* GetBuddy() const;

    // From a buddy edit box: an arrow key stepped, and was let go.
    void step_from_buddy(int direction);
    void buddy_keys_released();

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
    void OnEnable(bool) override { Invalidate(); }
    void OnDestroy() override;
    UINT OnGetDlgCode() override { return DLGC_WANTARROWS; }

private:
    bool horizontal() const { return (GetStyle() & UDS_HORZ) != 0; }
    CRect half(int direction) const; // the up (+1) or down (-1) button
    int direction_at(CPoint p) const;
    // One step; false when the control went away meanwhile.
    bool step(int direction);
    void end_steps();
    void write_buddy();
    void read_buddy();
    void attach_buddy(CWnd* buddy, bool attach);

    int lower_ = 0, upper_ = 100, pos_ = 0;
    HWND buddy_ = 0;
    int held_ = 0;        // the button held down: +1, -1 or 0
    bool inside_ = false; // the pointer is over the held button
    bool stepped_ = false; // steps were told: an SB_ENDSCROLL is owed
};
