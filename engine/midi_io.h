#pragma once
// MIDI pin variables and the MIDI record ring. Engine thread only.

#include <cstdint>
#include <vector>

class UPlug;

// A time-stamped MIDI message: status in bits 0-7, data bytes in 8-15 and
// 16-23.
struct midi_record {
    uint32_t timestamp = 0;
    int32_t message = 0;
};

// Pin variable of a MIDI input.
struct midi_input {
    UPlug* plug = nullptr;       // filled in when the first wire is made
    int16_t channel_filter = -1; // -1 all channels, else 0 to 15

    // Channel messages on the filter's channel, and every system message.
    bool accepts(int32_t message) const;
};

// Pin variable of a MIDI output.
struct midi_output {
    UPlug* plug = nullptr; // filled in when the first wire is made

    // Posts the message, as UET_MIDI, to every wired input that accepts it,
    // in wiring order.
    void send(const midi_record& r) const;
};

// Ring of MIDI records with a shared read cursor. When full, a push drops
// the oldest unread record (the read cursor moves on) and counts it, so it
// holds the newest `capacity` records and a wrapped ring never reads empty.
class midi_ring_buffer {
public:
    explicit midi_ring_buffer(int capacity = 400) { set_capacity(capacity); }

    // Replaces the records by n zeroed ones; the ring is then empty.
    void set_capacity(int n);
    int capacity() const { return static_cast<int>(records_.size()) - 1; }

    void push(const midi_record& r);
    // The record at cursor; all zeros when cursor has reached the write
    // index.
    midi_record peek(int cursor) const;
    // Like peek; when a record is returned the cursor moves on and becomes
    // the shared read cursor.
    midi_record pop(int& cursor);

    int read_cursor() const { return read_cursor_; }
    int write_index() const { return write_; }
    uint32_t overruns() const { return overruns_; }

private:
    int advance(int i) const { return (i + 1) % static_cast<int>(records_.size()); }

    std::vector<midi_record> records_; // capacity + 1 slots: one stays free
    int read_cursor_ = 0;
    int write_ = 0;
    uint32_t overruns_ = 0;
};
