#pragma once
// Styles, notification codes and structures of the standard controls, with
// the platform's names and values, as the panel code uses them.

#include "framework/gui/CWnd.h"

// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF;
constexpr UINT BN_CLICKED = 0;
constexpr UINT BST_UNCHECKED = 0x0, BST_PUSHED = 0x4, BST_FOCUS = 0x8;
// Owner drawing.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10;

// Edit boxes.
constexpr DWORD ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_NOHIDESEL = 0x100,
                ES_READONLY = 0x800, ES_WANTRETURN = 0x1000;
constexpr UINT EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300;
constexpr UINT EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2;

// Combo boxes; only drop-down lists exist.
constexpr DWORD CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100, CBS_HASSTRINGS = 0x200;
constexpr UINT CBN_SELCHANGE = 1, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8,
               CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
constexpr int CB_ERR = -1;

// Track bars.
constexpr DWORD TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_HORZ = 0x0, TBS_TOP = 0x4, TBS_LEFT = 0x4, TBS_BOTH = 0x8,
                TBS_NOTICKS = 0x10;
constexpr UINT TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
               TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// Up-down controls.
constexpr DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8, UDS_AUTOBUDDY = 0x10,
                UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80;
constexpr UINT UDN_FIRST = UINT(-721), UDN_DELTAPOS = UDN_FIRST - 1;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

// Static texts.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_LEFTNOWORDWRAP = 0xC, SS_NOPREFIX = 0x80;

namespace qv::gui {
// WM_COMMAND (the control's id and the code, the control) sent to the
// control's parent. The handler may destroy the control.
void notify_parent(CWnd* control, UINT code);
// WM_NOTIFY with the header filled in from the control; answers the result.
LRESULT notify_parent(CWnd* control, NMHDR& header, UINT code);
// The control's window still belongs to it (a handler may have destroyed it).
inline bool still_there(HWND h, const CWnd* control) { return CWnd::FromHandle(h) == control; }
} // namespace qv::gui
