#pragma once
// Device contexts on windows: they draw into the window's retained surface,
// and what they draw shows at the next pump.

#include "framework/gui/CWnd.h"

// The paint context of WM_PAINT: clipped to the update region, which it
// validates; erases the background first when that was asked for.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    CWnd* wnd_;
    HWND hwnd_;
};

// The whole client area. Without a window, a context of the screen that
// only measures.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND hwnd_ = 0;
    CPoint offset_; // of device (0, 0) in the window
};

// The whole window, frame included.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd);
};
