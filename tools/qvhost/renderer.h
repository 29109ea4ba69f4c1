#pragma once
// Offline rendering the way a host plays: the effect is set up and resumed,
// then driven block by block with processReplacing, each block preceded by
// its MIDI (effProcessEvents, sample-accurate frame offsets) and followed by
// the host's idle calls on the calling thread. The effect writes straight
// into the rendered channels. A render with automation made from the audio
// thread plays every block on an audio thread of its own, in lockstep with
// the calling thread; any other makes every call on the calling thread,
// which would only wait for an audio thread.

#include "tools/qvhost/audio_buffer.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qvhost {

// A parameter or program change during a render, made just before the
// block that holds its time.
struct timed_change {
    double seconds = 0;
    bool program = false; // true: select program index; false: set parameter index
    VstInt32 index = 0;
    float value = 0; // parameters: the normalised value
};

struct render_options {
    double sample_rate = 44100.0;
    VstInt32 block_size = 512;
    double seconds = 2.0;
    // Automation from an audio thread of its own, as hosts play it (the
    // calling thread stays the UI thread); false makes every call on the
    // caller's.
    bool audio_thread = true;
    // In time order (equal times keep their order). Made on the audio
    // thread before the block's events, as hosts play automation, or with
    // changes_on_audio_thread false on the calling (UI) thread between
    // blocks.
    std::vector<timed_change> changes;
    bool changes_on_audio_thread = true;
    // Called after every block with the frames done and the frames due.
    std::function<void(int64_t done, int64_t total)> progress;
    // Blocks that start before this time are left out of the timing in
    // render_stats (the first notes may set things up).
    double timing_from_seconds = 0.0;
    // Audio for the effect's inputs, channel i into input i, at the render's
    // rate; inputs without a channel, and every input past the audio's end,
    // get silence. None: silence throughout.
    const audio_buffer* input = nullptr;
    // A play in pieces: the transport's position at the first frame, and
    // whether this piece resumes the effect first and suspends it after.
    // A piece that does not resume goes on from where the last one left
    // the effect, its transport running.
    int64_t start_frame = 0;
    bool resume = true;
    bool suspend = true;
};

struct render_stats {
    int64_t blocks = 0;
    int64_t events_sent = 0;
    int64_t changes_made = 0;
    // Wall-clock time spent in the effect's audio calls (events, process),
    // over the frames timed; thread hand-over and idle calls are not in it.
    double audio_call_seconds = 0.0;
    // The rest of the render loop's time over the same blocks: the host's
    // own work (events, hand-over, idle calls, progress).
    double host_seconds = 0.0;
    int64_t timed_frames = 0;
    int64_t audio_thread_blocks = 0; // blocks handed to the audio thread
};

// Throws host_error (failure) for a rate, block size or length out of range.
void check_render_options(const render_options& options);

// Opens the effect when it is not open yet, sets rate and block size,
// resumes, renders, and suspends again (as options.resume and
// options.suspend say). The effect's outputs become the
// channels; its inputs get options.input. Throws host_error (failure) for an
// effect without outputs or bad options, and for input audio at another
// rate or given to an effect without inputs.
audio_buffer render(plugin_instance& plugin, const midi_sequence& midi, const render_options& options,
                    render_stats* stats = nullptr);

} // namespace qvhost
