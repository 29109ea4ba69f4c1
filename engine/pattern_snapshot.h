#pragma once
// What the step sequencer's engine reads of its pattern document, as a copy
// the document makes on the UI thread. The engine never reads the patterns
// themselves, which the UI thread edits while bars play.
//
// The document fills the exchange's edit buffer and publishes it; the engine
// takes the newest published copy at a bar start. Three buffers, made and
// grown only on the UI thread, are swapped by one atomic exchange, so the
// engine neither waits nor allocates nor frees.

#include <atomic>
#include <cstdint>
#include <vector>

// One event of a bar: ticks after the previous event (or the bar start), a
// word that is always 0, and a packed MIDI message on channel index 0 (0
// sends nothing).
struct MidiEvent {
    int32_t delta = 0;
    int32_t reserved = 0;
    uint32_t message = 0;
};

struct pattern_snapshot {
    static constexpr int song_length = 100;
    static constexpr int empty_bar_ticks = 6;

    struct pattern {
        int32_t first_event = 0; // index into events
        int32_t event_count = 0;
        int32_t length = empty_bar_ticks; // ticks
    };

    bool song_mode = false;
    int32_t current_pattern = 0;
    int32_t song[song_length] = {}; // pattern numbers; negative: empty entry
    double tempo = 120.0;           // beats per minute
    std::vector<pattern> patterns;  // by pattern number
    std::vector<MidiEvent> events;

    // UI thread: appends pattern number patterns.size() with its events.
    void add_pattern(const std::vector<MidiEvent>& bar, int32_t length);
    // The pattern's events and length; a number with no pattern (below 0 or
    // past the last) is the empty bar of 6 ticks, and so is any length
    // below 1.
    const MidiEvent* bar_events(int32_t number, int32_t& count, int32_t& length) const;
};

class pattern_snapshot_exchange {
public:
    pattern_snapshot_exchange() = default;
    pattern_snapshot_exchange(const pattern_snapshot_exchange&) = delete;
    pattern_snapshot_exchange& operator=(const pattern_snapshot_exchange&) = delete;

    // UI thread: the buffer to fill; it is the document's until publish().
    pattern_snapshot& edit_buffer() { return buffers_[back_]; }
    // UI thread: makes the edit buffer the newest copy.
    void publish();

    // Engine thread: the newest copy when one was published since the last
    // call (it stays the engine's until the next call), else none. Every
    // engine object of the document (a module's voice clones, the module of
    // a rebuilt engine) calls it and then plays current(), on that thread:
    // a copy one of them took is the copy for all.
    const pattern_snapshot* take_newest();
    // Engine thread: the copy taken last; none before the first.
    const pattern_snapshot* current() const { return front_ < 0 ? nullptr : &buffers_[front_]; }
    // Engine thread: how many copies were taken, so each object knows when
    // current() is a copy it has not played from yet.
    uint64_t takes() const { return takes_; }

private:
    static constexpr int fresh = 4;
    pattern_snapshot buffers_[3];
    int back_ = 0;                  // UI thread's
    int front_ = -1;                // engine thread's
    std::atomic<int> middle_{1};    // index, plus `fresh` when not yet taken
    int spare_front_ = 2;           // the engine's buffer before its first take
    uint64_t takes_ = 0;            // engine thread's
};

// A document that hands its patterns over this way. Build thread for
// MaxBarEvents; the exchange is used as above.
class pattern_source {
public:
    virtual ~pattern_source() = default;
    // The most events one bar of its patterns can hold, ever: the engine's
    // bar buffers are made that large when it opens.
    virtual int MaxBarEvents() const = 0;
    virtual pattern_snapshot_exchange& GetPatternSnapshots() = 0;
};
