/*
 * Turns note texts from the command line into a time-ordered MIDI sequence. parse_note_spec splits
 * and checks one text, and sequence_from_notes expands the resulting notes into on and off events;
 * it does no range checks of its own and relies on those made in parsing.
 */
#include "tools/qvhost/midi_sequence.h"
#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <cmath>

namespace qvhost {

namespace {

double number_field(const std::string& text, const std::string& field, const char* what) {
    int used = 0;
    double v = qv::parse_double(field.c_str(), &used);
    // The parser must have used the whole field, so "1x" is refused, as are infinities and NaN,
    // which would slip past some of the range checks made later.
    if (field.empty() || used != static_cast<int>(field.size()) || !std::isfinite(v))
        throw host_error(exit_code::usage,
                         "note '" + text + "': " + what + " '" + field + "' is not a number");
    return v;
}

} // namespace

note_spec parse_note_spec(const std::string& text) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        size_t colon = text.find(':', from);
        // Empty fields are kept: "60:0:1:" gives four fields and fails on the empty velocity
        // instead of falling back to 100.
        fields.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (fields.size() < 3 || fields.size() > 4)
        throw host_error(exit_code::usage, "note '" + text + "': expected PITCH:START:LENGTH[:VELOCITY]");
    note_spec n;
    double pitch = number_field(text, fields[0], "pitch");
    n.start = number_field(text, fields[1], "start");
    n.length = number_field(text, fields[2], "length");
    double velocity = fields.size() == 4 ? number_field(text, fields[3], "velocity") : 100.0;
    // Pitch is read as a double and compared with its floor, so "60.0" passes and "60.5" is
    // refused, not rounded.
    if (pitch != std::floor(pitch) || pitch < 0 || pitch > 127)
        throw host_error(exit_code::usage, "note '" + text + "': pitch must be a whole number from 0 to 127");
    if (velocity != std::floor(velocity) || velocity < 1 || velocity > 127)
        throw host_error(exit_code::usage,
                         "note '" + text + "': velocity must be a whole number from 1 to 127");
    if (n.start < 0) throw host_error(exit_code::usage, "note '" + text + "': start must not be negative");
    if (n.length <= 0) throw host_error(exit_code::usage, "note '" + text + "': length must be above 0");
    n.pitch = static_cast<int>(pitch);
    n.velocity = static_cast<int>(velocity);
    return n;
}

midi_sequence sequence_from_notes(const std::vector<note_spec>& notes, double bpm) {
    midi_sequence seq;
    seq.tempo = tempo_map(bpm);
    for (const note_spec& n : notes) {
        auto p = static_cast<uint8_t>(n.pitch);
        seq.events.push_back({n.start, {0x90, p, static_cast<uint8_t>(n.velocity)}});
        seq.events.push_back({n.start + n.length, {0x80, p, 64}});
        seq.end_seconds = std::max(seq.end_seconds, n.start + n.length);
    }
    // With 60:0:1 and 60:1:1 the first note's off and the second's on both fall at 1.0. The on is
    // placed second, since an off after it would silence the new note at once. Other ties keep the
    // order the notes were given in.
    std::stable_sort(seq.events.begin(), seq.events.end(), [](const midi_event& a, const midi_event& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        return (a.data[0] & 0xF0) == 0x80 && (b.data[0] & 0xF0) != 0x80;
    });
    return seq;
}

} // namespace qvhost
