#pragma once
// The tracks of a Standard MIDI File image, played all at once by tick:
// each track keeps its own read position, running status and next tick.
// Every read stays inside the image: a track chunk running past the file is
// cut at its end, a file announcing more tracks than it holds plays those it
// has, and a damaged event (a variable-length number over 4 bytes, data cut
// off by the track's end) ends its track.
//
// load allocates (the building thread); rewind and play_tick do not, as a
// loop rewinds on the audio thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class smf_sink {
public:
    virtual ~smf_sink() = default;
    // A channel message as a MIDI word: status | data1 << 8 | data2 << 16.
    virtual void midi(uint32_t word) = 0;
    // A tempo meta event of at least 3 bytes and above 0 microseconds.
    virtual void tempo(uint32_t microseconds_per_quarter) = 0;
};

class smf_tracks {
public:
    static constexpr uint32_t no_tick = std::numeric_limits<uint32_t>::max();

    // Takes the whole file. False when it is no Standard MIDI File: no
    // "MThd", a header cut short, or a division of 0.
    bool load(std::vector<uint8_t> image);
    // The header's division word (bit 15 set: SMPTE frames and ticks).
    uint16_t division() const { return division_; }
    uint16_t announced_tracks() const { return announced_; }
    size_t track_count() const { return tracks_.size(); }

    // Back to tick 0: finds the tracks again and reads their first delta.
    // Returns the number of chunks other than "MTrk" skipped on the way.
    int rewind();
    // Handles every event of every track due at or before `tick` and
    // returns the next tick an event is due (no_tick: every track ended).
    uint32_t play_tick(uint32_t tick, smf_sink& sink);
    bool ended() const;

private:
    struct track {
        size_t pos = 0, end = 0;
        uint8_t status = 0; // the running status nibble
        uint8_t channel = 0;
        uint32_t tick = 0;
        bool done = false;
    };
    bool read_number(track& t, uint32_t& value) const;
    bool read_byte(track& t, uint8_t& value) const;
    bool read_delta(track& t) const;
    bool play_event(track& t, smf_sink& sink) const;
    bool channel_message(track& t, uint8_t first, smf_sink& sink) const;

    std::vector<uint8_t> image_;
    std::vector<track> tracks_;
    size_t first_chunk_ = 0;
    uint16_t announced_ = 0;
    uint16_t division_ = 0;
};
