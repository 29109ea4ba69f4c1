#pragma once
// A key a host hands the editor (effEditKeyDown, effEditKeyUp) in the
// window layer's terms: the virtual key, the character it types and the
// modifiers the host says are held. A key of neither kind is 0 and 0.

#include "framework/gui/gui_types.h"
#include "framework/vst2/vst2_abi.h"

#include <cstdint>

struct host_key_code {
    UINT vk = 0;
    uint32_t character = 0;
    bool shift = false, control = false;
};

// Letters reach the layer by their capital, as the display reports them.
host_key_code host_key_from_vst(const VstKeyCode& key);
