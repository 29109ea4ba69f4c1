#include "framework/sound_player.h"

namespace qv {

// No player of the system here: the recorders start aplay.
sound_player* os_sound_player() {
    return nullptr;
}

} // namespace qv
