// qvphrase: writes the demo phrase as a Standard MIDI File.
//   qvphrase OUT.mid
// Format 1 at 120 bpm in 4/4, 480 ticks per quarter: a tempo track, a
// chord track and a melody track, all on MIDI channel 1. Four bars of
// chords under a melody, then A 440 Hz held alone for 1.5 s so a render
// can measure its pitch, then half a second of nothing before the end.
// The bytes depend only on the lists below: examples/demo_phrase.mid is
// this program's output and a test checks that it still is.
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int ticks_per_quarter = 480;
constexpr int bar = 4 * ticks_per_quarter;

struct note {
    int start, length; // ticks
    int pitch, velocity;
};

void put_vlq(std::vector<uint8_t>& b, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n-- > 0) b.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

void put_be(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int s = 8 * (bytes - 1); s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void put_chunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& body) {
    file.insert(file.end(), id, id + 4);
    put_be(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

void put_name(std::vector<uint8_t>& t, const char* name) {
    std::vector<uint8_t> text;
    for (const char* p = name; *p; ++p) text.push_back(static_cast<uint8_t>(*p));
    t.insert(t.end(), {0x00, 0xFF, 0x03});
    put_vlq(t, static_cast<uint32_t>(text.size()));
    t.insert(t.end(), text.begin(), text.end());
}

// Note-offs (as note-on at velocity 0 would be read the same; real
// note-offs are plainer) sort before note-ons at equal ticks, so a note
// that ends where the next begins never overlaps it.
std::vector<uint8_t> note_track(const char* name, const std::vector<note>& notes, int end_tick) {
    struct ev {
        int tick, on, pitch, velocity;
    };
    std::vector<ev> evs;
    for (const note& n : notes) {
        evs.push_back({n.start, 1, n.pitch, n.velocity});
        evs.push_back({n.start + n.length, 0, n.pitch, 64});
    }
    // Stable insertion sort: the lists are short and the order must not
    // depend on a library's sort.
    for (size_t i = 1; i < evs.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const ev& a = evs[j - 1];
            const ev& b = evs[j];
            if (a.tick < b.tick || (a.tick == b.tick && a.on <= b.on)) break;
            std::swap(evs[j - 1], evs[j]);
        }
    std::vector<uint8_t> t;
    put_name(t, name);
    int last = 0;
    for (const ev& e : evs) {
        put_vlq(t, static_cast<uint32_t>(e.tick - last));
        last = e.tick;
        t.push_back(e.on ? 0x90 : 0x80);
        t.push_back(static_cast<uint8_t>(e.pitch));
        t.push_back(static_cast<uint8_t>(e.velocity));
    }
    put_vlq(t, static_cast<uint32_t>(end_tick - last));
    t.insert(t.end(), {0xFF, 0x2F, 0x00});
    return t;
}

std::vector<uint8_t> phrase() {
    constexpr int q = ticks_per_quarter, e = q / 2;
    // A minor, F, C, G: a bass note and a close triad each, one bar long.
    const int chords[4][4] = {{45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64}, {43, 55, 59, 62}};
    std::vector<note> chord_notes;
    for (int b = 0; b < 4; ++b)
        for (int p : chords[b]) chord_notes.push_back({b * bar, bar, p, 72});

    std::vector<note> melody;
    int at = 0;
    auto play = [&](int length, int pitch) {
        melody.push_back({at, length, pitch, 100});
        at += length;
    };
    play(q, 76), play(q, 79), play(2 * q, 81);              // bar 1
    play(q, 79), play(q, 77), play(q, 76), play(q, 72);     // bar 2
    play(q + e, 74), play(e, 76), play(2 * q, 79);          // bar 3
    play(q, 77), play(e, 76), play(e, 74), play(2 * q, 71); // bar 4
    play(3 * q, 69);                                        // the held A 440 Hz, alone
    const int end_tick = at + q;

    std::vector<uint8_t> tempo;
    put_name(tempo, "Corvalune demo phrase");
    tempo.insert(tempo.end(), {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8});      // 4/4
    tempo.insert(tempo.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000 us per quarter
    put_vlq(tempo, static_cast<uint32_t>(end_tick));
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> file;
    std::vector<uint8_t> header;
    put_be(header, 1, 2); // format 1
    put_be(header, 3, 2); // tracks
    put_be(header, ticks_per_quarter, 2);
    put_chunk(file, "MThd", header);
    put_chunk(file, "MTrk", tempo);
    put_chunk(file, "MTrk", note_track("Chords", chord_notes, end_tick));
    put_chunk(file, "MTrk", note_track("Melody", melody, end_tick));
    return file;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvphrase OUT.mid\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = phrase();
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
