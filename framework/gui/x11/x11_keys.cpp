/*
 * Translates X key symbols, first by arithmetic on contiguous ranges and then by a switch for the
 * rest. The two functions are independent, keep no state and answer 0 for a symbol they have no
 * entry for. Key codes ignore the case of a letter, while characters keep it.
 */
#include "framework/gui/x11/x11_keys.h"

#include "framework/gui/window_constants.h"

#include <X11/keysym.h>

namespace qv::gui {

uint32_t virtual_key_from_keysym(unsigned long k) {
    // Both cases of a letter give the upper-case code: XK_c is XK_a + 2, so it yields 'A' + 2,
    // which is 'C'.
    if (k >= XK_a && k <= XK_z) return uint32_t('A' + (k - XK_a));
    if (k >= XK_A && k <= XK_Z) return uint32_t('A' + (k - XK_A));
    if (k >= XK_0 && k <= XK_9) return uint32_t('0' + (k - XK_0));
    if (k >= XK_KP_0 && k <= XK_KP_9) return uint32_t(0x60 + (k - XK_KP_0)); // the number pad's own codes
    // XK_F5 gives VK_F1 + 4. Function keys past F12 match nothing below and give 0.
    if (k >= XK_F1 && k <= XK_F12) return uint32_t(VK_F1 + (k - XK_F1));
    switch (k) {
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_space: return VK_SPACE;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Menu: return VK_APPS;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    // Either symbol gives the same code, whichever of the two the layout has unshifted.
    case XK_plus: case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    default: return 0;
    }
}

uint32_t code_point_from_keysym(unsigned long k) {
    // The gap from 0x7F to 0x9F holds control characters, so it is left out and ends at 0.
    if ((k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF)) return uint32_t(k); // Latin-1 is Unicode
    // A top byte of 0x01 marks a symbol that carries its Unicode code point in the low 24 bits:
    // 0x010020AC gives 0x20AC, the euro sign.
    if ((k & 0xFF000000UL) == 0x01000000UL) return uint32_t(k & 0x00FFFFFFUL);
    switch (k) {
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_Tab: case XK_ISO_Left_Tab: return 9;
    case XK_BackSpace: return 8;
    case XK_Escape: return 27;
    default: return 0;
    }
}

} // namespace qv::gui
