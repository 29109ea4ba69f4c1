/*
 * Walks the chunks of a MIDI file held in memory and sends the events due in its tracks to a sink.
 * load checks the header, rewind builds the track list, and play_tick then runs the tracks up to a
 * tick; after a load, rewind must come before play_tick, as load leaves the list empty. A false
 * return from the read helpers travels up to play_tick or rewind, which mark the track done.
 */
#include "modules/files/smf_tracks.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

bool smf_tracks::load(std::vector<uint8_t> image) {
    image_ = std::move(image);
    tracks_.clear();
    announced_ = division_ = 0;
    if (image_.size() < 14 || std::memcmp(image_.data(), "MThd", 4) != 0) return false;
    const uint32_t header = be32(&image_[4]);
    announced_ = be16(&image_[10]);
    division_ = be16(&image_[12]);
    // Kept within the image, so the unsigned subtraction in rewind cannot wrap.
    first_chunk_ = std::min<size_t>(image_.size(), size_t{8} + header);
    if (division_ == 0) return false;
    tracks_.reserve(announced_); // rewind then never allocates
    return true;
}

int smf_tracks::rewind() {
    tracks_.clear();
    int unknown = 0;
    size_t at = first_chunk_;
    // Stopping at announced_ also keeps push_back within the capacity load reserved.
    while (tracks_.size() < announced_ && image_.size() - at >= 8) {
        const uint8_t* chunk = &image_[at];
        const size_t data = at + 8;
        const size_t end = data + std::min<size_t>(be32(chunk + 4), image_.size() - data);
        if (std::memcmp(chunk, "MTrk", 4) == 0) {
            track t;
            t.pos = data;
            t.end = end;
            t.done = !read_delta(t);
            tracks_.push_back(t);
        } else {
            ++unknown;
        }
        at = end;
    }
    return unknown;
}

bool smf_tracks::read_byte(track& t, uint8_t& value) const {
    if (t.pos >= t.end) return false;
    value = image_[t.pos++];
    return true;
}

// At most 4 bytes of 7 bits, most significant first.
bool smf_tracks::read_number(track& t, uint32_t& value) const {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!read_byte(t, b)) return false;
        // 0x81 0x48 gives 1 << 7 | 72, which is 200.
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool smf_tracks::read_delta(track& t) const {
    if (t.pos >= t.end) return false;
    uint32_t delta;
    // A tick past the 32-bit range ends the track rather than wrap to 0.
    if (!read_number(t, delta) || delta >= no_tick - t.tick) return false;
    t.tick += delta;
    return true;
}

bool smf_tracks::channel_message(track& t, uint8_t first, smf_sink& sink) const {
    uint8_t second = 0;
    const bool one_byte = t.status == 0xC0 || t.status == 0xD0;
    if (!one_byte && !read_byte(t, second)) return false;
    // Under no running status yet the bytes are read but nothing is sent.
    if (t.status != 0)
        sink.midi(uint32_t{t.status} | t.channel | uint32_t(first & 0x7F) << 8 | uint32_t(second & 0x7F) << 16);
    return true;
}

bool smf_tracks::play_event(track& t, smf_sink& sink) const {
    uint8_t status;
    if (!read_byte(t, status)) return false;
    // A byte below 0x80 is already the first data byte of a message under the running status.
    if (status < 0x80) return channel_message(t, status, sink);
    if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
        uint8_t type = 0;
        if (status == 0xFF && !read_byte(t, type)) return false;
        uint32_t length;
        // Checked before the payload is touched: the tempo bytes below and the skip both rely on
        // it.
        if (!read_number(t, length) || length > t.end - t.pos) return false;
        if (status == 0xFF && type == 0x51 && length >= 3) {
            const uint8_t* p = &image_[t.pos];
            const uint32_t us = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            // 07 A1 20 is 500000 microseconds; 0 is dropped, as bpm_of_tempo_event divides by it.
            if (us > 0) sink.tempo(us);
        }
        t.pos += length;
        // Data bytes that follow without a new status byte are then read but not sent.
        t.status = 0;
        return true;
    }
    t.status = status & 0xF0;
    t.channel = status & 0x0F;
    uint8_t first;
    return read_byte(t, first) && channel_message(t, first, sink);
}

uint32_t smf_tracks::play_tick(uint32_t tick, smf_sink& sink) {
    uint32_t next = no_tick;
    for (track& t : tracks_) {
        while (!t.done && t.tick <= tick) t.done = !play_event(t, sink) || !read_delta(t);
        // A finished track no longer counts; with none left, next stays no_tick.
        if (!t.done) next = std::min(next, t.tick);
    }
    return next;
}

bool smf_tracks::ended() const {
    // Also true with no tracks at all.
    return std::all_of(tracks_.begin(), tracks_.end(), [](const track& t) { return t.done; });
}
