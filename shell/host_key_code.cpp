/*
 * Turns a host key into a virtual key, a typed character and modifier flags. A named key (virt not
 * 0) takes precedence and goes through the table; otherwise the character is used and a virtual
 * key is derived from it where one exists.
 */
#include "shell/host_key_code.h"

#include "framework/gui/window_constants.h"

namespace {

// The layer's key of a named key of the host; 0 for those it has none of.
UINT layer_key_of_virt(unsigned char virt) {
    switch (virt) {
    case VKEY_BACK: return VK_BACK;
    case VKEY_TAB: return VK_TAB;
    case VKEY_RETURN:
    case VKEY_ENTER: return VK_RETURN;
    case VKEY_ESCAPE: return VK_ESCAPE;
    case VKEY_SPACE: return VK_SPACE;
    case VKEY_NEXT:
    case VKEY_PAGEDOWN: return VK_NEXT;
    case VKEY_PAGEUP: return VK_PRIOR;
    case VKEY_END: return VK_END;
    case VKEY_HOME: return VK_HOME;
    case VKEY_LEFT: return VK_LEFT;
    case VKEY_UP: return VK_UP;
    case VKEY_RIGHT: return VK_RIGHT;
    case VKEY_DOWN: return VK_DOWN;
    case VKEY_INSERT: return VK_INSERT;
    case VKEY_DELETE: return VK_DELETE;
    case VKEY_SHIFT: return VK_SHIFT;
    case VKEY_CONTROL: return VK_CONTROL;
    case VKEY_ALT: return VK_MENU;
    default: break;
    }
    // Number pad digits share the main row's keys: VKEY_NUMPAD0 + 5 gives '0' + 5, which is '5'.
    if (virt >= VKEY_NUMPAD0 && virt <= VKEY_NUMPAD9) return UINT('0' + (virt - VKEY_NUMPAD0));
    if (virt >= VKEY_F1 && virt <= VKEY_F12) return VK_F1 + (virt - VKEY_F1);
    return 0;
}

} // namespace

host_key_code host_key_from_vst(const VstKeyCode& key) {
    host_key_code k;
    k.shift = (key.modifier & MODIFIER_SHIFT) != 0;
    // Either of the two modifier bits counts as control.
    k.control = (key.modifier & (MODIFIER_COMMAND | MODIFIER_CONTROL)) != 0;
    if (key.virt) {
        k.vk = layer_key_of_virt(key.virt);
        if (key.virt == VKEY_SPACE) k.character = ' ';
        // For these keys vk is already the digit's character code, so it serves as the typed
        // character too.
        if (key.virt >= VKEY_NUMPAD0 && key.virt <= VKEY_NUMPAD9) k.character = k.vk;
        return k;
    }
    const int32_t c = key.character;
    // Zero, negative values and anything above the last Unicode code point leave both fields 0.
    if (c <= 0 || c > 0x10FFFF) return k;
    k.character = uint32_t(c);
    // For 'a', vk becomes 'A' while character stays 'a'. Punctuation gets no vk and travels by its
    // character alone.
    if (c >= 'a' && c <= 'z') k.vk = UINT(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) k.vk = UINT(c);
    else if (c == ' ') k.vk = VK_SPACE;
    return k;
}
