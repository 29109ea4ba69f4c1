/*
 * Turns the bytes of a standard MIDI file into channel events timed in seconds, plus a tempo map.
 * read_track decodes each track into one shared list of events stamped with ticks, which read_smf
 * then sorts across tracks. Tempo and time signature events must enter the map before any tick is
 * converted, so the list is walked twice. Malformed data ends in a host_error through bad, and
 * read_smf_file adds the path to its message.
 */
#include "tools/qvhost/smf_reader.h"
#include "framework/utf8_path.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qvhost {

namespace {

[[noreturn]] void bad(const std::string& why) {
    throw host_error(exit_code::failure, "not a readable MIDI file: " + why);
}

// Reads n bytes, at most 4, with the most significant first: 07 A1 20 gives 500000.
uint32_t be(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

struct raw_event {
    int64_t tick;
    size_t order; // file order, to keep equal ticks stable
    enum kind_t { channel, tempo, signature } kind;
    uint8_t data[3];
    uint32_t value; // tempo in microseconds per quarter note
};

// A cursor over one track's bytes. Each read checks the remaining length first and throws when it
// is too short, so callers need no bounds checks of their own.
class track_reader {
public:
    track_reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    bool done() const { return p_ >= end_; }
    uint8_t byte() {
        if (p_ >= end_) bad("a track ends inside an event");
        return *p_++;
    }
    // Each byte carries 7 bits, and a set top bit means another follows: 81 48 is 1 * 128 + 72 =
    // 200. Four bytes hold 28 bits, so v cannot overflow.
    uint32_t vlq() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        bad("a variable-length number is longer than 4 bytes");
    }
    const uint8_t* take(uint32_t n) {
        // Compares with the bytes left rather than forming p_ + n first, which could point far
        // outside the data for a large n.
        if (static_cast<size_t>(end_ - p_) < n) bad("a track ends inside an event");
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Appends the track's events to out and returns the tick where it ends: that of the end-of-track
// event, or the last one reached when the data simply stops.
int64_t read_track(const uint8_t* data, size_t size, std::vector<raw_event>& out) {
    track_reader r(data, size);
    int64_t tick = 0;
    uint8_t running = 0;
    while (!r.done()) {
        tick += r.vlq();
        uint8_t status = r.byte();
        uint8_t first = 0;
        bool have_first = false;
        // Running status: a first byte below 0x80 is already data and the previous channel status
        // applies again. After 90 3C 64, the bytes 00 40 64 are a delta of 0 and another 0x90
        // event with data 40 64.
        if (status < 0x80) {
            if (!running) bad("a data byte comes where a status byte belongs");
            first = status;
            have_first = true;
            status = running;
        }
        // Meta and system-exclusive events leave the running status alone:
        // files that rely on it keeping are common.
        if (status == 0xFF) {
            uint8_t type = r.byte();
            uint32_t len = r.vlq();
            const uint8_t* m = r.take(len);
            // Bytes after this event are ignored; read_smf steps on by the chunk's own length.
            if (type == 0x2F) return tick; // end of track
            if (type == 0x51 && len == 3)
                out.push_back({tick, out.size(), raw_event::tempo, {0, 0, 0}, be(m, 3)});
            else if (type == 0x58 && len >= 2 && m[1] < 8)
                out.push_back({tick, out.size(), raw_event::signature, {m[0], m[1], 0}, 0});
        } else if (status == 0xF0 || status == 0xF7) {
            r.take(r.vlq());
        } else if (status >= 0xF0) {
            bad("system message " + std::to_string(status) + " inside a track");
        } else {
            running = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            int n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            raw_event e{tick, out.size(), raw_event::channel, {status, 0, 0}, 0};
            for (int i = 0; i < n; ++i) {
                uint8_t b = (i == 0 && have_first) ? first : r.byte();
                if (b & 0x80) bad("a status byte comes where a data byte belongs");
                e.data[1 + i] = b;
            }
            out.push_back(e);
        }
    }
    return tick;
}

} // namespace

midi_sequence read_smf(const std::vector<uint8_t>& bytes) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    // 14 bytes are the 8 of a chunk header and the 6 of the smallest MThd body, which also keeps n
    // - 8 below from wrapping.
    if (n < 14 || be(p, 4) != 0x4D546864) bad("no MThd header");
    uint32_t header_len = be(p + 4, 4);
    if (header_len < 6 || header_len > n - 8) bad("the header is cut short");
    uint32_t format = be(p + 8, 2);
    uint32_t division = be(p + 12, 2);
    if (format > 2) bad("format " + std::to_string(format) + " is unknown");
    if (division == 0) bad("the time division is 0");

    std::vector<raw_event> raw;
    int64_t last_tick = 0;
    int tracks = 0;
    size_t at = 8 + header_len;
    // at never passes n, as each length is checked against what is left, so the unsigned
    // difference cannot wrap. Fewer than 8 trailing bytes are ignored, and chunks other than MTrk
    // are skipped.
    while (n - at >= 8) {
        uint32_t id = be(p + at, 4);
        uint32_t len = be(p + at + 4, 4);
        at += 8;
        if (len > n - at) bad("a chunk runs past the end of the file");
        if (id == 0x4D54726B) { // MTrk
            last_tick = std::max(last_tick, read_track(p + at, len, raw));
            ++tracks;
        }
        at += len;
    }
    if (tracks == 0) bad("no MTrk track");

    // Each track counts its ticks from 0, so the joined list needs sorting. A stable sort leaves
    // events on the same tick in file order.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const raw_event& a, const raw_event& b) { return a.tick < b.tick; });

    midi_sequence seq;
    double ticks_per_second = 0; // SMPTE time: ticks are fixed fractions of a second
    double ticks_per_quarter = 0;
    if (division & 0x8000) {
        // The high byte is the negated frame rate: 0xE728 gives 25 frames of 40 ticks, 1000 ticks
        // per second. Tempo events do not matter in this case.
        int fps = -static_cast<int8_t>(division >> 8);
        int per_frame = division & 0xFF;
        if (fps <= 0 || per_frame == 0) bad("the SMPTE time division is invalid");
        ticks_per_second = (fps == 29 ? 29.97 : fps) * per_frame;
    } else {
        ticks_per_quarter = division;
        for (const raw_event& e : raw) {
            double ppq = e.tick / ticks_per_quarter;
            // Microseconds per quarter note become beats per minute, 500000 giving 120; a value of
            // 0 is passed over, as it would divide by zero.
            if (e.kind == raw_event::tempo && e.value > 0) seq.tempo.set_tempo(ppq, 60e6 / e.value);
            if (e.kind == raw_event::signature) seq.tempo.set_time_signature(ppq, e.data[0], 1 << e.data[1]);
        }
    }
    auto seconds = [&](int64_t tick) {
        return ticks_per_second > 0 ? tick / ticks_per_second
                                    : seq.tempo.seconds_at_ppq(tick / ticks_per_quarter);
    };
    for (const raw_event& e : raw)
        if (e.kind == raw_event::channel)
            seq.events.push_back({seconds(e.tick), {e.data[0], e.data[1], e.data[2]}});
    // Taken from the longest track's end rather than the last note, so silence before an
    // end-of-track event counts.
    seq.end_seconds = seconds(last_tick);
    return seq;
}

midi_sequence read_smf_file(const std::string& path) {
    std::ifstream in(qv::utf8_path(path), std::ios::binary);
    if (!in) throw host_error(exit_code::failure, "cannot open MIDI file '" + path + "'");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return read_smf(bytes);
    } catch (const host_error& e) {
        throw host_error(e.code(), path + ": " + e.what());
    }
}

} // namespace qvhost
