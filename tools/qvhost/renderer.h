#pragma once
// Offline rendering the way a host plays: the effect is set up and resumed,
// then driven block by block with processReplacing on an audio thread of its
// own, each block preceded by its MIDI (effProcessEvents, sample-accurate
// frame offsets) and followed by the host's idle calls on the calling thread.

#include "tools/qvhost/audio_buffer.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"

#include <cstdint>
#include <functional>

namespace qvhost {

struct render_options {
    double sample_rate = 44100.0;
    VstInt32 block_size = 512;
    double seconds = 2.0;
    // Audio calls on a separate thread, as hosts make them (the calling
    // thread stays the UI thread); false runs everything on the caller's.
    bool audio_thread = true;
    // Called after every block with the frames done and the frames due.
    std::function<void(int64_t done, int64_t total)> progress;
};

struct render_stats {
    int64_t blocks = 0;
    int64_t events_sent = 0;
};

// Opens the effect when it is not open yet, sets rate and block size,
// resumes, renders, and suspends again. The effect's outputs become the
// channels; its inputs get silence. Throws host_error (failure) for an
// effect without outputs or bad options.
audio_buffer render(plugin_instance& plugin, const midi_sequence& midi, const render_options& options,
                    render_stats* stats = nullptr);

} // namespace qvhost
