#pragma once
// The MIDI a render feeds to the effect: channel messages at times in
// seconds, with the tempo map they were written against.

#include "tools/qvhost/tempo_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

struct midi_event {
    double seconds;
    uint8_t data[3]; // status, data 1, data 2 (0 for two-byte messages)
};

struct midi_sequence {
    std::vector<midi_event> events; // in time order; equal times keep their order
    tempo_map tempo;
    double end_seconds = 0.0; // the last event (or the file's end of track)
};

// One note given on the command line: PITCH:START:LENGTH[:VELOCITY], pitch
// as a MIDI note number (60 is middle C, 69 is A 440 Hz), start and length
// in seconds, velocity 1 to 127 (100 when left out).
struct note_spec {
    int pitch = 60;
    double start = 0.0;
    double length = 1.0;
    int velocity = 100;
};

// Throws host_error (usage) naming what is wrong with the text.
note_spec parse_note_spec(const std::string& text);

// Note-on and note-off pairs on channel 1; at equal times note-offs come
// first, so a repeated note is struck again.
midi_sequence sequence_from_notes(const std::vector<note_spec>& notes, double bpm = 120.0);

} // namespace qvhost
