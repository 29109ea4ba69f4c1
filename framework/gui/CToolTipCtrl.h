#pragma once
// The tool tip: a small popup window with a text near the pointer. The layer
// keeps one (layer_tool_tip()). Windows that enable tool tips
// (CWnd::EnableToolTips) have every mouse message pass it first: it asks
// the window's OnToolHitTest which tool lies under the pointer and, once the
// pointer rested on one tool for the initial delay of the layer's clock,
// shows the tool's text, asked for with TTN_NEEDTEXT when the tool says
// LPSTR_TEXTCALLBACK. Moving to another tool hides the tip; the next one
// shows after the short reshow delay. A button press or a key hides it until
// the pointer reaches another tool; it also goes after the auto-pop delay.
// A maximum width wraps the text at word breaks (and line ends); without one
// the text stays on one line. UI thread only.

#include "framework/gui/CWnd.h"

constexpr UINT TTF_IDISHWND = 0x1, TTF_CENTERTIP = 0x2, TTF_ALWAYSTIP = 0x40000000, TTF_NOTBUTTON = 0x80000000;
// The text is asked for when the tip shows.
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(intptr_t(-1));

struct TOOLINFO {
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = 0;     // the tool's window; 0 is the window asked
    UINT_PTR uId = 0;  // the tool's id in that window
    CRect rect;        // in the tool window's client coordinates
    void* hinst = nullptr;
    char* lpszText = nullptr; // a text (copied), or LPSTR_TEXTCALLBACK
    LPARAM lParam = 0;
};

// TTN_NEEDTEXT goes as WM_NOTIFY to the tool's window (hdr.hwndFrom the
// tip, hdr.idFrom the tool's id); the handler points lpszText at a text that
// lives until the call returns, or fills szText.
constexpr UINT TTN_FIRST = UINT(-520), TTN_NEEDTEXT = TTN_FIRST - 0, TTN_GETDISPINFO = TTN_NEEDTEXT,
               TTN_SHOW = TTN_FIRST - 1, TTN_POP = TTN_FIRST - 2;
struct NMTTDISPINFO {
    NMHDR hdr;
    const char* lpszText = nullptr;
    char szText[80] = {};
    void* hinst = nullptr;
    UINT uFlags = 0;
    LPARAM lParam = 0;
};
using TOOLTIPTEXT = NMTTDISPINFO;

constexpr UINT TTM_SETDELAYTIME = WM_USER + 3, TTM_SETMAXTIPWIDTH = WM_USER + 24, TTM_GETMAXTIPWIDTH = WM_USER + 25,
               TTM_POP = WM_USER + 28;
constexpr int TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;

class CToolTipCtrl : public CWnd {
public:
    CToolTipCtrl();
    ~CToolTipCtrl() override;

    // The tip's own popup window; made by the layer for its tool tip.
    bool Create(CWnd* owner = nullptr, DWORD style = 0);
    // Pixels; -1 (the start) keeps the text on one line. Answers the old one.
    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const { return max_width_; }
    // Milliseconds; a negative time is the default. TTDT_AUTOMATIC sets all
    // three from the initial time.
    void SetDelayTime(UINT which, int ms);
    int GetDelayTime(UINT which) const;
    void Activate(bool active);
    void Pop(); // hides the tip shown now

    // What shows: empty while hidden.
    const CString& shown_text() const { return shown_; }

    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override;

    // From the window system (tool_tip_relay.h).
    void relay(HWND window, UINT message, CPoint client, CPoint screen);
    void window_gone(HWND window);

protected:
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;

private:
    struct tool {
        HWND relay = 0;   // the window whose hit test found it
        INT_PTR hit = -1;
        HWND window = 0;  // the tool's window
        UINT_PTR id = 0;
        bool callback = false;
        CString text;
        bool operator==(const tool& o) const {
            return relay == o.relay && hit == o.hit && window == o.window && id == o.id;
        }
    };
    void show_now();
    void hide();
    CString ask_text();

    bool active_ = true;
    int max_width_ = -1;
    int initial_ = 500, reshow_ = 100, autopop_ = 5000;
    tool current_;
    bool popped_ = false; // hidden by a click or a key until another tool
    CPoint pointer_;
    CString shown_;
};

namespace qv::gui {
// The layer's tool tip; null before any window with tool tips had the pointer.
CToolTipCtrl* layer_tool_tip();
} // namespace qv::gui
