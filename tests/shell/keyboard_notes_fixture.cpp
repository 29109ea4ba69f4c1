/*
 * Plays a plug-in in consecutive pieces, carrying frame position and running state between calls,
 * and turns the host's recorded MIDI output into text.
 */
#include "tests/shell/keyboard_notes_fixture.h"

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/renderer.h"

piecewise_player::~piecewise_player() {
    if (playing_) plugin_.suspend();
}

float piecewise_player::play(double seconds) {
    qvhost::render_options o;
    o.seconds = seconds;
    o.audio_thread = false;
    // True for the first piece only; suspend stays false so the effect is still running when the
    // next piece starts.
    o.resume = !playing_;
    o.suspend = false;
    o.start_frame = frame_;
    const qvhost::audio_buffer a = qvhost::render(plugin_, qvhost::sequence_from_notes({}), o);
    playing_ = true;
    frame_ += static_cast<int64_t>(a.frames());
    return a.channels.empty() ? 0.0f : static_cast<float>(qvhost::peak_level(a.channels[0]));
}

std::vector<std::string> sent_notes(const qvhost::host_context& host) {
    std::vector<std::string> notes;
    for (const qvhost::host_context::midi_out_record& r : host.midi_output()) {
        // Drops the channel: 0x93 counts as 0x90. A note-on with velocity 0 reads as "off".
        const int kind = r.data[0] & 0xF0;
        if (kind == 0x90 && r.data[2] > 0) notes.push_back("on " + std::to_string(r.data[1]));
        else if (kind == 0x80 || kind == 0x90) notes.push_back("off " + std::to_string(r.data[1]));
    }
    return notes;
}
