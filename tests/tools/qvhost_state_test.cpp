// The host tool's state commands (chunk, fxp, fxb), its set-up options,
// changes at given times during a render and the capture of the effect's
// MIDI output, end to end through the test instrument.

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/fx_file.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/state_steps.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace qvhost;
using bytes = std::vector<uint8_t>;

namespace {

// Builds a path that is distinct for each process; the same name gives the same path again, which
// the checks for x.wav rely on. The file itself isn't created.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("qvhost_state_" + std::to_string(getpid()) + "_" + name))
        .string();
}

struct run_result {
    int code;
    std::string out, err;
};

// Runs one command in this process. Each call starts from a new plug-in instance, so state passes
// from one call to the next only through files.
run_result run(const command_args& args) {
    std::ostringstream out, err;
    int code = run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

// Reads four bytes at offset `at`, highest first, as fxp and fxb files store their numbers: 00 00
// 00 B0 is 176. The casts come before the shifts because a byte would be promoted to signed int.
// The caller must make sure that four bytes are there.
uint32_t be32_at(const bytes& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Gives the message of the refusal. A file that is wrongly accepted yields "(accepted)", which
// contains none of the expected causes, so the test fails and says why. Exceptions other than
// host_error pass through.
std::string failure_of(const bytes& b) {
    try {
        decode_fx(b);
    } catch (const host_error& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

TEST(QvhostFxFile, LayoutAndRoundTrip) {
    fx_file f;
    f.fx_id = vst_fourcc('Q', 'v', 'T', 's');
    f.fx_version = 3;
    // 38 letters, longer than the 28-byte field, so the encoder has to cut it to 27 and a
    // terminator.
    f.program_name = "A program name of more than 28 letters";
    f.chunk = {1, 2, 3, 4, 5};
    bytes p = encode_fx(f);
    // A program header is 28 bytes of fixed fields, 28 of name and 4 of chunk size, 60 in all; the
    // chunk follows at once, without padding.
    ASSERT_EQ(p.size(), 60u + 5);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 4), "CcnK");
    // The size field leaves out the first eight bytes, the magic and itself: 65 - 8 = 57 here.
    EXPECT_EQ(be32_at(p, 4), p.size() - 8);
    EXPECT_EQ(std::string(p.begin() + 8, p.begin() + 12), "FPCh");
    EXPECT_EQ(be32_at(p, 12), 1u);
    EXPECT_EQ(std::string(p.begin() + 16, p.begin() + 20), "QvTs");
    EXPECT_EQ(be32_at(p, 20), 3u);
    EXPECT_EQ(be32_at(p, 24), 1u);
    EXPECT_EQ(p[28 + 27], 0); // the name keeps its terminator
    EXPECT_EQ(be32_at(p, 56), 5u);
    fx_file back = decode_fx(p);
    EXPECT_FALSE(back.bank);
    EXPECT_EQ(back.program_name, f.program_name.substr(0, 27));
    EXPECT_EQ(back.chunk, f.chunk);
    EXPECT_EQ(back.fx_id, f.fx_id);

    // The same data as a bank. The field at offset 24, which is 1 in the program file above, now
    // has the program count, and 128 zero bytes stand where the name was, so the header grows to
    // 28 + 128 + 4 = 160 bytes and the chunk size moves to offset 156.
    f.bank = true;
    f.program_count = 4;
    bytes b = encode_fx(f);
    ASSERT_EQ(b.size(), 160u + 5);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "FBCh");
    EXPECT_EQ(be32_at(b, 24), 4u);
    for (size_t i = 28; i < 156; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(be32_at(b, 156), 5u);
    back = decode_fx(b);
    EXPECT_TRUE(back.bank);
    EXPECT_EQ(back.program_count, 4);
    EXPECT_EQ(back.chunk, f.chunk);

    // Files whose byte size is 0, as older writers leave it, are read.
    for (int i = 4; i < 8; ++i) b[i] = 0;
    EXPECT_EQ(decode_fx(b).chunk, f.chunk);
}

TEST(QvhostFxFile, DamagedFilesAreRefusedWithTheirCause) {
    fx_file f;
    // Ten bytes of chunk make a file of 70 bytes whose size field says 62. The messages expected
    // below follow from these numbers.
    f.chunk = bytes(10, 7);
    const bytes good = encode_fx(f);
    // Returns a copy of the good file with the four bytes at `at` replaced by v, highest byte
    // first, so each row damages one field only.
    auto with = [&](size_t at, uint32_t v) {
        bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return b;
    };
    // The first three rows cut the file short. Without its last byte, 61 bytes follow the size
    // field that still says 62. A chunk size must match the rest exactly, so 9 is refused like 11,
    // and 0xFFFFFFFF is read as signed -1, which must not pass as a huge length.
    const struct {
        bytes file;
        const char* cause;
    } rows[] = {
        {bytes(good.begin(), good.begin() + 8), "shorter than a header"},
        {bytes(good.begin(), good.begin() + 59), "header is cut short (59 of 60 bytes)"},
        {bytes(good.begin(), good.end() - 1), "byte size says 62 but 61 bytes follow"},
        {with(56, 11), "chunk size says 11 but 10 bytes follow"},
        {with(56, 9), "chunk size says 9 but 10 bytes follow"},
        {with(56, 0xFFFFFFFF), "chunk size says -1"},
        {with(4, 1000), "byte size says 1000"},
        {with(0, 0x58585858), "does not start with 'CcnK'"},
        {with(8, vst_fourcc('F', 'x', 'C', 'k')), "holds parameters ('FxCk')"},
        {with(8, vst_fourcc('A', 'B', 'C', 'D')), "kind 'ABCD'"},
    };
    for (const auto& r : rows)
        EXPECT_NE(failure_of(r.file).find(r.cause), std::string::npos) << failure_of(r.file);
}

TEST(QvhostStateCommands, ChunkSavedFromOneInstanceRestoresAnother) {
    // The third letter of the option, b or p, tells the two cases apart further down.
    for (const char* kind : {"--bank", "--preset"}) {
        SCOPED_TRACE(kind);
        const std::string saved = temp_path("saved.chunk"), again = temp_path("again.chunk");
        // One parameter is set by name and one by index, so both ways of writing it are covered.
        // Level 0.25 shows up later as 20 * log10(0.25) = -12.0 dB, and parameter 1 at its maximum
        // as +100 cents.
        run_result r = run({"chunk", "save", QV_TEST_SYNTH, saved, kind, "--program", "2", "--param",
                            "Level=0.25", "--param", "1=1"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("saved a ") + (kind[2] == 'b' ? "bank" : "program") + " chunk of"),
                  std::string::npos)
            << r.out;

        // A fresh instance: a bank brings the program selection with it, a
        // preset goes into the current program.
        command_args load = {"chunk", "load", QV_TEST_SYNTH, saved, kind};
        // A preset chunk doesn't say which program it came from, so the target has to be chosen on
        // the command line; otherwise it would go into the program that is current at the start.
        if (kind[2] == 'p') load.insert(load.end(), {"--program", "2"});
        r = run(load);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("the effect answered 1"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("(current 2)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Level = -12.0 dB"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Detune = +100 cents"), std::string::npos) << r.out;

        // Saved again from the restored instance: the same bytes.
        command_args resave = {"chunk", "save", QV_TEST_SYNTH, again, kind};
        if (kind[2] == 'p') resave.insert(resave.end(), {"--program", "2"});
        // The chunk goes in through the set-up option this time and is saved straight away. Equal
        // bytes show that nothing is lost or changed on the way through the effect.
        resave.insert(resave.end(), {kind[2] == 'b' ? "--chunk" : "--preset-chunk", saved});
        ASSERT_EQ(run(resave).code, 0);
        EXPECT_EQ(read_file_bytes(again), read_file_bytes(saved));
        std::filesystem::remove(saved);
        std::filesystem::remove(again);
    }
}

TEST(QvhostStateCommands, ProgramAndBankFilesRoundTrip) {
    const std::string fxb = temp_path("a.fxb"), fxp = temp_path("a.fxp"), again = temp_path("again.fxb");
    ASSERT_EQ(run({"fxb", "save", QV_TEST_SYNTH, fxb, "--program", "1", "--param", "Wave=1"}).code, 0);
    ASSERT_EQ(run({"fxp", "save", QV_TEST_SYNTH, fxp, "--program", "3", "--param", "Level=0.5"}).code, 0);
    const bytes b = read_file_bytes(fxb), p = read_file_bytes(fxp);
    // Header plus chunk: this instrument's bank chunk has 176 bytes and its program chunk 48. A
    // change to its saved state changes these numbers, and the 177 in the test of damaged files.
    EXPECT_EQ(b.size(), 160u + 176);
    EXPECT_EQ(p.size(), 60u + 48);
    EXPECT_EQ(decode_fx(p).program_name, "Saw Echo");

    // The bank was saved with program 1 selected, and loading it into a new instance must bring
    // back both that selection and the edited Wave.
    run_result r = run({"fxb", "load", QV_TEST_SYNTH, fxb});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(current 1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Wave = Saw"), std::string::npos) << r.out;
    ASSERT_EQ(run({"fxb", "save", QV_TEST_SYNTH, again, "--fxb", fxb}).code, 0);
    EXPECT_EQ(read_file_bytes(again), b);
    // Files of any effect: four blanks, or the system's own product id.
    for (const char* id : {"    ", "QVdt"}) {
        bytes any = b;
        // Offset 16 holds the effect's id. Exactly four characters are copied, without the
        // terminator, so the version field after it stays intact.
        std::copy(id, id + 4, any.begin() + 16);
        write_file_bytes(again, any);
        r = run({"fxb", "load", QV_TEST_SYNTH, again});
        EXPECT_EQ(r.code, 0) << id << ": " << r.err;
        EXPECT_NE(r.out.find("Wave = Saw"), std::string::npos) << r.out;
    }

    // A program file goes into the current program, named as in the file.
    r = run({"fxp", "load", QV_TEST_SYNTH, fxp, "--program", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("    0  Saw Echo\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Level = -6.0 dB"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Echo = On"), std::string::npos) << r.out;
    for (const auto& f : {fxb, fxp, again}) std::filesystem::remove(f);
}

TEST(QvhostStateCommands, BadFilesAndSettingsAreRefused) {
    const std::string fxb = temp_path("good.fxb"), fxp = temp_path("good.fxp"), bad = temp_path("bad.fxb"),
                      foreign = temp_path("foreign.fxb");
    ASSERT_EQ(run({"fxb", "save", QV_TEST_SYNTH, fxb}).code, 0);
    ASSERT_EQ(run({"fxp", "save", QV_TEST_SYNTH, fxp}).code, 0);
    // A sound bank file from a different effect, so that only its id can be the reason for the
    // refusal.
    ASSERT_EQ(run({"fxb", "save", QV_TEST_EFFECT, foreign}).code, 0);
    bytes damaged = read_file_bytes(fxb);
    // The last byte of the field at 156 to 159, so the size goes from 176 to 177 while the file
    // keeps its length.
    damaged[159] += 1; // the chunk size
    write_file_bytes(bad, damaged);

    // Bad files and effects without chunks give 1, mistakes on the command line give 2. The
    // damaged bank is tried both with its own command and as a set-up option of render, which must
    // refuse it alike. Times of changes are checked against the length: 2 s lies beyond a render
    // of 1 s.
    const struct {
        command_args args;
        int code;
        const char* message;
    } rows[] = {
        {{"fxb", "load", QV_TEST_SYNTH, bad}, 1, "chunk size says 177 but 176 bytes follow"},
        {{"render", QV_TEST_SYNTH, "-o", temp_path("x.wav"), "--fxb", bad}, 1, "chunk size says 177"},
        {{"fxb", "load", QV_TEST_SYNTH, fxp}, 1, "is a program file, not a bank file"},
        {{"fxb", "load", QV_TEST_SYNTH, foreign}, 1, "belongs to effect 'QvTe', not to 'QvTs'"},
        {{"fxp", "save", QV_SINE_PLUGIN, fxp}, 1, "keeps no chunks"},
        {{"chunk", "load", QV_TEST_SYNTH, "/no/such.chunk"}, 1, "cannot open '/no/such.chunk'"},
        {{"chunk", "save", QV_TEST_SYNTH}, 2, "usage: qvhost chunk save|load"},
        {{"info", QV_TEST_SYNTH, "--param", "Nope=0.5"}, 2, "no parameter named 'Nope'"},
        {{"info", QV_TEST_SYNTH, "--param", "7=0.5"}, 2, "no parameter 7 (it has 4)"},
        {{"info", QV_TEST_SYNTH, "--param", "0=2"}, 2, "a number from 0 to 1"},
        {{"info", QV_TEST_SYNTH, "--param", "0.5"}, 2, "expected PARAMETER=VALUE"},
        {{"info", QV_TEST_SYNTH, "--program", "4"}, 2, "programs 0 to 3"},
        {{"render", QV_TEST_SYNTH, "-o", temp_path("x.wav"), "-s", "1", "--param-at", "2:0=0.5"},
         2,
         "beyond the render's end"},
        {{"render", QV_TEST_SYNTH, "-o", temp_path("x.wav"), "--param-at", "0=0.5"}, 2, "expected a time"},
        {{"render", QV_TEST_SYNTH, "-o", temp_path("x.wav"), "--changes-on", "gui"}, 2, "audio or ui"},
    };
    for (const auto& row : rows) {
        run_result r = run(row.args);
        EXPECT_EQ(r.code, row.code) << row.args[0] << " " << row.args[1] << "\n" << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    // Each refused render must stop before it creates its output.
    EXPECT_FALSE(std::filesystem::exists(temp_path("x.wav")));
    for (const auto& f : {fxb, fxp, bad, foreign}) std::filesystem::remove(f);
}

TEST(QvhostRenderThreads, ChangesAtGivenTimesLandOnTheirBlock) {
    // 44100 Hz, blocks of 512: 0.25 s is frame 11025 in the block from
    // 10752, 0.5 s is frame 22050 in the block from 22016. Program 1
    // ("Soft") has level 0.1; the note plays at velocity 127.
    for (const char* thread : {"audio", "ui"}) {
        SCOPED_TRACE(thread);
        const std::string wav = temp_path(std::string(thread) + ".wav");
        // Three levels in turn: 0.5 from the set-up, 0.1 when program 1 replaces it at 0.25 s, and
        // 0.25 when Level is set in that program at 0.5 s.
        run_result r = run({"render", QV_TEST_SYNTH, "-o", wav, "-s", "0.75", "-n", "69:0:0.75:127",
                            "--param", "Level=0.5", "--program-at", "0.25:1", "--param-at", "0.5:Level=0.25",
                            "--changes-on", thread});
        ASSERT_EQ(r.code, 0) << r.err;
        audio_buffer a = read_wav(wav);
        // Peak of the left channel over the frames from `from` up to but not including `to`.
        auto peak = [&](int64_t from, int64_t to) {
            return peak_level(std::span<const float>(a.channels[0]).subspan(from, to - from));
        };
        // Four blocks, one on each side of both changes. A change takes effect from the start of
        // the block that contains its time, so the block from 10752 is already at 0.1 although the
        // change is timed for frame 11025.
        EXPECT_NEAR(peak(10240, 10752), 0.5, 1e-4);
        EXPECT_NEAR(peak(10752, 11264), 0.1, 1e-4);
        EXPECT_NEAR(peak(21504, 22016), 0.1, 1e-4);
        EXPECT_NEAR(peak(22016, 22528), 0.25, 1e-4);
        std::filesystem::remove(wav);
    }
}

TEST(QvhostRenderThreads, MidiOutputIsCapturedToAFileAndAListing) {
    // Program 3 ("Saw Echo") sends every note back an octave up, at its frame.
    const std::string wav = temp_path("echo.wav"), mid = temp_path("echo.mid"), txt = temp_path("echo.txt");
    // The block size of 300 puts the events inside blocks: frame 4410 is 210 frames into the block
    // that starts at 4200. The capture has to add that offset to the block's start to get the
    // frame right.
    run_result r =
        run({"render", QV_TEST_SYNTH, "-o", wav, "-s", "1", "--program", "3", "-n", "60:0.1:0.2:90", "-n",
             "64:0.5:0.25", "--midi-out", mid, "--midi-list", txt, "-b", "300"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("captured 4 MIDI events to " + mid), std::string::npos) << r.out;
    const bytes listing = read_file_bytes(txt);
    // Status and data are in hexadecimal. Note 60 comes back as 72 (48) with its velocity 90 (5a);
    // note 64 as 76 (4c) with 100 (64), the velocity used when none is given. The note-offs are at
    // start plus length, so 0.5 s + 0.25 s is frame 33075.
    EXPECT_EQ(std::string(listing.begin(), listing.end()), "# frame seconds status data1 data2\n"
                                                           "4410 0.100000 90 48 5a\n"
                                                           "13230 0.300000 80 48 40\n"
                                                           "22050 0.500000 90 4c 64\n"
                                                           "33075 0.750000 80 4c 40\n");
    // A MIDI file stores times in ticks, coarser than frames, so the times read back may differ by
    // about a millisecond, while the listing above is exact.
    midi_sequence m = read_smf_file(mid);
    ASSERT_EQ(m.events.size(), 4u);
    const double at[] = {0.1, 0.3, 0.5, 0.75};
    const uint8_t status[] = {0x90, 0x80, 0x90, 0x80}, note[] = {72, 72, 76, 76};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.events[i].seconds, at[i], 1.1e-3) << i;
        EXPECT_EQ(m.events[i].data[0], status[i]);
        EXPECT_EQ(m.events[i].data[1], note[i]);
    }

    // Echo off: nothing comes out, and the file says so.
    r = run({"render", QV_TEST_SYNTH, "-o", wav, "-s", "0.5", "-n", "60:0.1:0.2", "--midi-out", mid});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("captured 0 MIDI events"), std::string::npos);
    EXPECT_TRUE(read_smf_file(mid).events.empty());
    for (const auto& f : {wav, mid, txt}) std::filesystem::remove(f);
}
