/*
 * Makes a new, still unbound control for a kind number; kind 5 is a list entry, and unknown kinds
 * give null, which the caller must expect.
 */
#include "panel/create_panel_control.h"

#include "panel/CMyBmpCtrlTinted.h"
#include "panel/CMyButton.h"
#include "panel/CMyListEntry.h"
#include "panel/CMyTextLabel2.h"
#include "panel/MyBmpCtrl_Joystick.h"

CVisualOb* create_panel_control(int kind) {
    switch (kind) {
    case 1: return static_cast<CWndOb*>(new CMyButton("", CRect(0, 0, 2, 2), nullptr));
    case 2: return new CMyBmpCtrlTinted;
    case 3: return new MyBmpCtrl_Joystick;
    case 4: return new CMyTextLabel2;
    case 5: return new CMyListEntry;
    default: return nullptr;
    }
}
