#pragma once
// The system's player of sound files, where the system has one (Windows):
// the call returns at once and the file plays on. An interface, so callers
// can be tested with a recording double. Where there is none (Linux)
// callers start a player program themselves (process_launcher.h). Not for
// the audio thread.

#include "framework/CString.h"

namespace qv {

class sound_player {
public:
    virtual ~sound_player() = default;

    // Starts playing the WAV file at path (this system's form), stopping
    // what the player played before. False with the reason in error.
    virtual bool play(const CString& path, CString& error) = 0;
};

// Windows: sndPlaySoundW, asynchronously, with no default sound in place
// of a file it cannot play. Linux: none (null).
sound_player* os_sound_player();

} // namespace qv
