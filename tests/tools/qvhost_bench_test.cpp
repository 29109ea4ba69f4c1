// The demo phrase shipped in examples/ and the host tool's benchmark mode.

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/render_bench.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace qvhost;

namespace {

// Checks the demo MIDI phrase and the host tool's benchmark mode at two levels: some tests call
// the parsing, note-making and row arithmetic directly, others run whole command lines through
// run_qvhost and read back the text or WAV file produced. notes_of turns a sequence into timed
// notes, which both the phrase checks and the held-note checks then measure. The tests share only
// the constant path of the shipped phrase. Files written here go to the temporary directory under
// names carrying the process id.
const std::string phrase_path = std::string(QV_SOURCE_DIR) + "/examples/demo_phrase.mid";

// A file that cannot be opened yields an empty vector, not an error.
std::vector<char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Times are in seconds; off stays -1 until a matching note-off is found.
struct played_note {
    int pitch;
    double on, off;
};

// Pairs note-ons with their note-offs (a note-on at velocity 0 is an off).
std::vector<played_note> notes_of(const midi_sequence& m) {
    std::vector<played_note> notes;
    // Maps a sounding pitch to its index in notes; an index survives the reallocations of
    // push_back where a pointer would not. Channels are ignored, so one pitch can be open only
    // once at a time.
    std::map<int, size_t> open;
    for (const midi_event& e : m.events) {
        // Drops the channel bits: 0x93 becomes 0x90.
        const int kind = e.data[0] & 0xF0;
        if (kind == 0x90 && e.data[2] > 0) {
            open[e.data[1]] = notes.size();
            notes.push_back({e.data[1], e.seconds, -1});
        } else if (kind == 0x80 || kind == 0x90) {
            auto it = open.find(e.data[1]);
            // The off time is written before erase invalidates the iterator. An off without an
            // open note is ignored.
            if (it != open.end()) notes[it->second].off = e.seconds, open.erase(it);
        }
    }
    EXPECT_TRUE(open.empty()) << "notes left hanging";
    return notes;
}

} // namespace

TEST(QvDemoPhrase, ShippedFileIsTheGeneratorsOutput) {
    const std::string out =
        (std::filesystem::temp_directory_path() / ("qv_phrase_" + std::to_string(getpid()) + ".mid"))
            .string();
    ASSERT_EQ(std::system((std::string(QV_QVPHRASE) + " " + out).c_str()), 0);
    EXPECT_EQ(read_bytes(out), read_bytes(phrase_path)) << "run qvphrase examples/demo_phrase.mid";
    std::filesystem::remove(out);
}

// What the end-to-end checks of the demo rely on: about ten seconds of
// chords under a melody, ending with A 440 Hz held alone long enough to
// measure, then a stretch of nothing.
TEST(QvDemoPhrase, HasChordsAMelodyAndALoneHeldNote) {
    const midi_sequence m = read_smf_file(phrase_path);
    EXPECT_DOUBLE_EQ(m.end_seconds, 10.0);
    const std::vector<played_note> notes = notes_of(m);
    int most = 0;
    for (const played_note& n : notes) {
        int sounding = 0;
        // Counts the notes sounding as n starts, n itself included. A note that ends at that very
        // instant is not counted. Looking at starts alone is enough, because the number sounding
        // can only rise there.
        for (const played_note& o : notes) sounding += o.on <= n.on && o.off > n.on;
        most = std::max(most, sounding);
    }
    EXPECT_EQ(most, 5); // a four-note chord and the melody
    const played_note& last = notes.back();
    EXPECT_EQ(last.pitch, 69);
    EXPECT_DOUBLE_EQ(last.on, 8.0);
    EXPECT_DOUBLE_EQ(last.off, 9.5);
    // The bound leaves out the held note itself; a note ending exactly at 8.0 s still passes.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
        EXPECT_LE(notes[i].off, last.on) << "note " << notes[i].pitch << " overlaps the held note";
}

TEST(QvDemoPhrase, PlaysIntoTheSineInstrument) {
    const std::string wav =
        (std::filesystem::temp_directory_path() / ("qv_phrase_" + std::to_string(getpid()) + ".wav"))
            .string();
    std::ostringstream out, err;
    ASSERT_EQ(run_qvhost({"render", QV_SINE_PLUGIN, "-m", phrase_path, "-o", wav, "-q"}, out, err), 0)
        << err.str();
    // The phrase ends at 10 s and the render runs one second longer.
    EXPECT_NE(out.str().find("rendered 11.000 s"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" x real time"), std::string::npos) << out.str();
    audio_buffer a = read_wav(wav);
    // The window from 8.2 to 9.4 s lies inside the held note (8.0 to 9.5 s), clear of both its
    // ends.
    EXPECT_NEAR(cents_between(measure_pitch(channel_span(a, 0, 8.2, 1.2), 44100), 440.0), 0.0, 0.1);
    // From the note-off to the end of the file, 9.5 + 1.5 = 11 s, each sample must be exactly
    // zero, so a release tail would fail here.
    EXPECT_EQ(peak_level(channel_span(a, 0, 9.5, 1.5)), 0.0);
    std::filesystem::remove(wav);
}

TEST(QvhostBench, VoiceCountsAreReadOrRefused) {
    EXPECT_EQ(parse_voice_counts("1,8,16"), (std::vector<int>{1, 8, 16}));
    EXPECT_EQ(parse_voice_counts("100"), (std::vector<int>{100}));
    for (const char* bad : {"", "0", "101", "1,,2", "1,", "8x", "-1", "2.5"}) {
        SCOPED_TRACE(bad);
        try {
            parse_voice_counts(bad);
            // Reached only when the call returns instead of throwing.
            ADD_FAILURE() << "accepted";
        } catch (const host_error& e) {
            EXPECT_EQ(e.code(), exit_code::usage);
        }
    }
}

TEST(QvhostBench, HeldNotesAreDistinctAndOutlastTheRun) {
    const midi_sequence m = held_notes(64, 2.0);
    const std::vector<played_note> notes = notes_of(m);
    ASSERT_EQ(notes.size(), 64u);
    std::set<int> pitches;
    for (const played_note& n : notes) {
        pitches.insert(n.pitch);
        EXPECT_EQ(n.on, 0.0);
        // Strictly later than the run's 2 s, so no note-off falls inside it and the voice count
        // stays constant.
        EXPECT_GT(n.off, 2.0);
    }
    EXPECT_EQ(pitches.size(), 64u);
    EXPECT_LE(*pitches.rbegin(), 127);
    EXPECT_LE(notes_of(held_notes(max_bench_voices, 1.0)).back().pitch, 127);
}

TEST(QvhostBenchThreads, CommandLinePrintsATableForEachCount) {
    std::ostringstream out, err;
    ASSERT_EQ(
        run_qvhost({"render", QV_SINE_PLUGIN, "--bench", "-s", "0.4", "--voices", "1,4", "-m", phrase_path},
                   out, err),
        0)
        << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "bench: 44100 Hz, block 512, 0.4 s a run (timed after 0.10 s), fastest of 3");
    std::getline(lines, line);
    EXPECT_EQ(line.find("voices"), 0u) << line;
    for (int voices : {1, 4}) {
        std::getline(lines, line);
        std::istringstream row(line);
        int v = 0;
        // host starts at -1 so that a row lacking its fifth column fails the check for a value of
        // at least 0.
        double per_frame = 0, per_voice = 0, speed = 0, host = -1;
        row >> v >> per_frame >> per_voice >> speed >> host;
        EXPECT_GE(host, 0) << line; // the host's own time, apart
        EXPECT_EQ(v, voices) << line;
        EXPECT_GT(per_frame, 0) << line;
        // The margin grows with the voices because multiplying back also multiplies the rounding
        // of the printed figure: 0.4 for 4 voices.
        EXPECT_NEAR(per_voice * voices, per_frame, 0.1 * voices) << line;
        EXPECT_GT(speed, 1.0) << line;
    }
    std::getline(lines, line);
    EXPECT_NE(line.find("demo_phrase.mid: 0.400 s in "), std::string::npos) << line;
    EXPECT_NE(line.find(" x real time"), std::string::npos) << line;

    for (const command_args& bad : {command_args{"render", QV_SINE_PLUGIN, "--bench", "-o", "x.wav"},
                                    command_args{"render", QV_SINE_PLUGIN, "--bench", "--voices", "0"},
                                    command_args{"render", QV_SINE_PLUGIN, "--bench", "-s", "0"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(run_qvhost(bad, o, e), 2) << bad.back();
    }
}

TEST(QvhostBench, RowsComeFromTheTimedFrames) {
    // One second of audio that took 0.01 s in the plug-in's calls: 1e7 ns / 44100 is about 226.8
    // ns a frame, 28.3 ns for each of 8 voices, and 100 times real time. The host's 0.002 s is
    // reported apart and must not enter those figures.
    render_stats s;
    s.timed_frames = 44100;
    s.audio_call_seconds = 0.01;
    s.host_seconds = 0.002;
    const bench_row r = row_from_stats(8, s, 44100);
    EXPECT_NEAR(r.host_ns_per_voice, 2e6 / 44100 / 8, 1e-9);
    EXPECT_DOUBLE_EQ(r.seconds, 1.0);
    EXPECT_NEAR(r.ns_per_frame, 1e7 / 44100, 1e-9);
    EXPECT_NEAR(r.ns_per_voice, 1e7 / 44100 / 8, 1e-9);
    EXPECT_NEAR(r.times_real_time, 100.0, 1e-9);
    EXPECT_EQ(row_from_stats(0, render_stats{}, 44100).times_real_time, 0.0); // nothing timed
}
