/*
 * Checks how Standard MIDI Files, note texts and WAV data are turned into sequences and audio, and
 * how bad input is refused. The input is built in memory, mostly as hand-written bytes, so each
 * expected time or sample can be worked out from the numbers beside it. Good input goes straight
 * to the reader and its result is compared. Bad file data goes through a helper that turns the
 * thrown error into its text, which must contain a given reason.
 */
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/wav_file.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace qvhost;
using bytes = std::vector<uint8_t>;

namespace {

// Chunk lengths in a MIDI file are stored with the highest byte first, so 4 is appended as 0, 0,
// 0, 4.
void be32(bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 0xFF);
}

// Wraps raw track bytes in a header chunk and one MTrk chunk per track. Format and track count are
// written as a zero byte and a low byte, so they must stay below 256; the division keeps both
// bytes, 480 becoming 0x01 0xE0. No end-of-track event is added: a track that needs one brings its
// own.
bytes smf(uint16_t format, uint16_t division, const std::vector<bytes>& tracks) {
    bytes b = {'M',
               'T',
               'h',
               'd',
               0,
               0,
               0,
               6,
               0,
               static_cast<uint8_t>(format),
               0,
               static_cast<uint8_t>(tracks.size()),
               static_cast<uint8_t>(division >> 8),
               static_cast<uint8_t>(division & 0xFF)};
    for (const bytes& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        be32(b, static_cast<uint32_t>(t.size()));
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

// Gives the text of the refusal, or "(accepted)" when nothing was thrown; that text contains none
// of the reasons looked for, so wrongly accepted input fails the caller's search. An exception of
// another type is not caught here.
std::string failure_of(const bytes& b, bool wav) {
    try {
        if (wav)
            decode_wav(b);
        else
            read_smf(b);
    } catch (const host_error& e) {
        EXPECT_EQ(e.code(), exit_code::failure);
        return e.what();
    }
    return "(accepted)";
}

} // namespace

// Delta times are variable-length numbers with seven bits to a byte: 0x83 0x60 is 3 * 128 + 96 =
// 480 ticks, one quarter here, and 0x81 0x70 is 128 + 112 = 240.
TEST(QvhostSmf, TempoChangesAndRunningStatusGiveSecondsAndBytes) {
    // 480 ticks per quarter at 120 bpm, 60 bpm from the second quarter on.
    bytes track = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo 500000 us
        0x00, 0x90, 60,   100,                          // note on at 0 s
        0x83, 0x60, 0x80, 60,   0,                      // 480 ticks later: off at 0.5 s
        0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // tick 960: 1000000 us
        0x83, 0x60, 0x90, 64,   90,                     // tick 1440 = 1 s + 1 s
        0x00, 0xFF, 0x01, 0x02, 'h',  'i',              // text meta between running-status events
        0x00, 67,   80,                                 // running status after the meta
        0x00, 0xF0, 0x02, 0x43, 0xF7,                   // system exclusive is skipped
        0x00, 0xC0, 5,                                  // two-byte message
        0x81, 0x70, 0xFF, 0x2F, 0x00,                   // end of track at tick 1680
    };
    midi_sequence s = read_smf(smf(0, 480, {track}));
    // Tempo changes, text, system exclusive and end of track leave no event behind; the four note
    // messages and the program change do.
    ASSERT_EQ(s.events.size(), 5u);
    // Tick 1440 is 960 ticks at 120 bpm (1 s) plus 480 ticks at 60 bpm (1 s). The last three
    // events share that tick and must keep their order in the file.
    const double want_time[] = {0.0, 0.5, 2.0, 2.0, 2.0};
    // All three bytes are compared, so the unused third byte of a two-byte message has to be 0.
    const uint8_t want_bytes[][3] = {
        {0x90, 60, 100}, {0x80, 60, 0}, {0x90, 64, 90}, {0x90, 67, 80}, {0xC0, 5, 0}};
    for (size_t i = 0; i < s.events.size(); ++i) {
        EXPECT_DOUBLE_EQ(s.events[i].seconds, want_time[i]) << i;
        EXPECT_EQ(memcmp(s.events[i].data, want_bytes[i], 3), 0) << i;
    }
    EXPECT_DOUBLE_EQ(s.end_seconds, 2.5); // tick 1680: 1 s + 720 ticks at 60 bpm
    EXPECT_DOUBLE_EQ(s.tempo.bpm_at_seconds(0.9), 120.0);
    EXPECT_DOUBLE_EQ(s.tempo.bpm_at_seconds(1.5), 60.0);
    // The first second holds two quarters at 120 bpm, the next one a single quarter at 60 bpm.
    EXPECT_DOUBLE_EQ(s.tempo.ppq_at_seconds(2.0), 3.0);
}

TEST(QvhostSmf, TracksMergeAndSmpteTimeCounts) {
    bytes conductor = {0x00, 0xFF, 0x58, 0x04, 3,    2,    24,   8, // 3/4
                       0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    // The later note stands in the earlier track, so the merge has to order by time and not by
    // track.
    bytes notes_a = {0x60, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}; // tick 96
    bytes notes_b = {0x30, 0x91, 62, 2, 0x00, 0xFF, 0x2F, 0x00}; // tick 48
    midi_sequence s = read_smf(smf(1, 96, {conductor, notes_a, notes_b}));
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].data[1], 62);
    // Tick 48 of 96 is half a quarter. The tempo stands in the first track but has to time the
    // notes of the other two.
    EXPECT_DOUBLE_EQ(s.events[0].seconds, 0.5); // 60 bpm
    EXPECT_DOUBLE_EQ(s.events[1].seconds, 1.0);
    // The file stores the denominator as a power of two: the byte 2 means 4.
    tempo_map::signature sig = s.tempo.signature_at_ppq(5);
    EXPECT_EQ(sig.numerator, 3);
    EXPECT_EQ(sig.denominator, 4);
    // Bars of three quarters start at 0, 3 and 6, so 7.5 lies in the bar that starts at 6.
    EXPECT_DOUBLE_EQ(s.tempo.bar_start_at_ppq(7.5), 6.0);

    // 25 frames of 40 ticks: 1000 ticks a second; tempo events do not count.
    bytes smpte = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x83, 0x74, 0x90, 60, 1};
    // A division with its top bit set holds the negative frame rate in the high byte: 256 - 25 =
    // 231. The delta 0x83 0x74 is 3 * 128 + 116 = 500 ticks, hence half a second.
    midi_sequence t = read_smf(smf(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40), {smpte}));
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_DOUBLE_EQ(t.events[0].seconds, 0.5);
}

TEST(QvhostSmf, BadFilesAreRefusedWithAReason) {
    bytes good = smf(0, 96, {{0x00, 0x90, 60, 1}});
    bytes cut = good;
    // The chunk still announces four bytes but only two are left.
    cut.resize(cut.size() - 2);
    bytes long_chunk = good;
    // Byte 21 is the low byte of the track length: 14 header bytes, four for the MTrk name, then
    // the length in bytes 18 to 21. The track now claims 64 bytes instead of 4.
    long_chunk[21] = 0x40;
    const struct {
        bytes b;
        const char* why;
    } rows[] = {
        {{}, "no MThd"},
        {bytes(good.begin(), good.begin() + 14), "no MTrk"},
        {smf(3, 96, {{}}), "format 3"},
        {smf(0, 0, {{}}), "division is 0"},
        {cut, "past the end"},
        {long_chunk, "past the end"},
        {smf(0, 96, {{0x00, 60, 1}}), "data byte comes where a status"},
        {smf(0, 96, {{0x00, 0x90, 60}}), "ends inside an event"},
        {smf(0, 96, {{0x00, 0x90, 0x90, 1}}), "status byte comes where a data"},
        {smf(0, 96, {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1}}), "longer than 4 bytes"},
        {smf(0, 96, {{0x00, 0xFF, 0x01, 0x05, 'a'}}), "ends inside an event"},
        {smf(0, 96, {{0x00, 0xF8}}), "system message"},
    };
    for (const auto& r : rows) EXPECT_NE(failure_of(r.b, false).find(r.why), std::string::npos) << r.why;
}

TEST(QvhostNotes, NoteTextsAreCheckedAndOrdered) {
    note_spec n = parse_note_spec("69:0.25:1.5");
    EXPECT_EQ(n.pitch, 69);
    EXPECT_DOUBLE_EQ(n.start, 0.25);
    EXPECT_DOUBLE_EQ(n.length, 1.5);
    // The fourth field may be left out; the velocity is then 100.
    EXPECT_EQ(n.velocity, 100);
    EXPECT_EQ(parse_note_spec("0:0:1:127").velocity, 127);
    // Covers missing, extra and empty fields, values outside their range, a fractional pitch and a
    // number too large for a double. Velocity 0 is refused too, since a MIDI note on with velocity
    // 0 means note off.
    for (const char* bad : {"69", "69:0", "x:0:1", "128:0:1", "69.5:0:1", "69:-1:1", "69:0:0", "69:0:1:0",
                            "69:0:1:128", "69:0:1:100:5", "69::1", "69:0:1e999"}) {
        try {
            parse_note_spec(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const host_error& e) {
            // A bad note text counts as a usage error, unlike bad file data, and the message has
            // to quote the text.
            EXPECT_EQ(e.code(), exit_code::usage);
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos);
        }
    }
    // A note struck again where the same note ends: its off comes first.
    midi_sequence s = sequence_from_notes({{60, 0, 1, 90}, {60, 1, 1, 80}});
    ASSERT_EQ(s.events.size(), 4u);
    // Both events fall at 1 s. In the other order the off would end the note just struck.
    EXPECT_EQ(s.events[1].data[0], 0x80);
    EXPECT_EQ(s.events[2].data[0], 0x90);
    EXPECT_EQ(s.events[2].data[2], 80);
    EXPECT_DOUBLE_EQ(s.end_seconds, 2.0);
}

TEST(QvhostWav, FloatAndPcmRoundTrip) {
    audio_buffer a;
    a.sample_rate = 48000;
    a.channels = {{0.0f, 0.5f, -0.25f, 1.5f, -2.0f, NAN}, {1e-3f, -1.0f, 1.0f, 0.0f, 0.75f, 0.1f}};

    bytes f = encode_wav(a, wav_format::float32);
    uint32_t riff, rate;
    memcpy(&riff, &f[4], 4);
    memcpy(&rate, &f[24], 4);
    // The RIFF size leaves out its own eight bytes of name and length.
    EXPECT_EQ(riff, f.size() - 8);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(f[20], 3); // IEEE float
    // The float format chunk has an 18-byte body, so the next chunk starts at 12 + 8 + 18 = 38.
    EXPECT_EQ(memcmp(&f[38], "fact", 4), 0);
    audio_buffer back = decode_wav(f);
    ASSERT_EQ(back.channels.size(), 2u);
    EXPECT_EQ(back.sample_rate, 48000);
    EXPECT_EQ(back.channels[0][3], 1.5f); // float keeps what lies beyond full scale
    EXPECT_EQ(back.channels[1][0], 1e-3f);

    bytes p = encode_wav(a, wav_format::pcm16);
    EXPECT_EQ(p[20], 1);
    // A 44-byte header, then 6 frames of 2 channels at 2 bytes a sample.
    EXPECT_EQ(p.size(), 44u + 6 * 2 * 2);
    back = decode_wav(p);
    const float want[] = {0.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.0f}; // clipped, NaN silenced
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.channels[0][i], want[i], 1.0 / 32767) << i;
}

TEST(QvhostWav, ReadsOtherLayoutsAndRefusesJunk) {
    // 24-bit mono PCM, with an odd-sized chunk before the data.
    bytes b = {'R', 'I', 'F', 'F', 0,   0,   0,    0,    'W',  'A',  'V',  'E',  'f',  'm',  't', ' ',
               16,  0,   0,   0,   1,   0,   1,    0,    0x44, 0xAC, 0,    0,    0,    0,    0,   0,
               3,   0,   24,  0,   'j', 'u', 'n',  'k',  1,    0,    0,    0,    'x',  0,    'd', 'a',
               't', 'a', 9,   0,   0,   0,   0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0xC0};
    audio_buffer a = decode_wav(b);
    // Nine data bytes make three frames of three bytes, lowest byte first. 0xFF 0xFF 0x7F is
    // 8388607 / 8388608, just short of 1, hence the tolerance. The RIFF size of 0 in the header
    // does not stop the reading.
    ASSERT_EQ(a.frames(), 3u);
    EXPECT_NEAR(a.channels[0][0], 1.0, 1e-6);
    EXPECT_EQ(a.channels[0][1], -1.0f);
    EXPECT_EQ(a.channels[0][2], -0.5f);

    // Ends right after the format chunk: 12 + 8 + 16 bytes.
    bytes no_data(b.begin(), b.begin() + 36);
    bytes odd_bits = b;
    // Byte 34 holds the bits per sample.
    odd_bits[34] = 12;
    bytes short_fmt = b;
    short_fmt[16] = 8;
    const struct {
        bytes b;
        const char* why;
    } rows[] = {
        {{}, "no RIFF"},
        {no_data, "no data chunk"},
        {odd_bits, "sample format"},
        {short_fmt, "too short"},
        {bytes(b.begin(), b.begin() + 60), "past the end"},
    };
    for (const auto& r : rows) EXPECT_NE(failure_of(r.b, true).find(r.why), std::string::npos) << r.why;

    audio_buffer empty;
    // A buffer without channels cannot be written.
    EXPECT_THROW(encode_wav(empty, wav_format::float32), host_error);
}
