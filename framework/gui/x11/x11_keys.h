#pragma once
// Keys of the X display as the layer's virtual-key codes and characters.

#include <cstdint>

namespace qv::gui {

// The virtual-key code of an unshifted key symbol; 0 for keys the layer
// has no code for.
uint32_t virtual_key_from_keysym(unsigned long keysym);

// The character a key symbol stands for, when no input method gives one;
// 0 for none.
uint32_t code_point_from_keysym(unsigned long keysym);

} // namespace qv::gui
