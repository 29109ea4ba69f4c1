#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <mmsystem.h>

#include "framework/sound_player.h"

#include "framework/win32/win32_text.h"

namespace qv {
namespace {

class windows_sound_player : public sound_player {
public:
    bool play(const CString& path, CString& error) override {
        // The system's default sound stands for nothing the user asked for.
        if (sndPlaySoundW(win32::to_utf16(path).c_str(), SND_ASYNC | SND_NODEFAULT)) return true;
        error = "the system cannot play it";
        return false;
    }
};

} // namespace

sound_player* os_sound_player() {
    static windows_sound_player player;
    return &player;
}

} // namespace qv
