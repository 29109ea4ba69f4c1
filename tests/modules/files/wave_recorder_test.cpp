// "Wave Recorder" and "Audio Out" in a small engine: channels, sample
// formats, the exact header, the time limit, the confined output name, the
// finished file played after close (by the system's player or a player
// program), and a round trip through "Wave Player".

#include "tests/modules/module_rig_fixture.h"
#include "engine/file_worker.h"
#include "framework/process_launcher.h"
#include "modules/files/ug_wave_in.h"
#include "modules/files/ug_wave_out.h"
#include "tests/framework/recording_system_services.h"
#include "wave_fixture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, so the size checks in the tests also catch a
// missing file.
std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// The bytes are promoted to int before the shift. The top one is made unsigned first, because a
// value of 128 or more shifted by 24 would not fit in a signed int. The caller must make sure that
// four bytes exist at this offset.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The cast restores the sign: the bytes 0x21 0x80 form 32801, which becomes -32735.
int16_t le16s(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
// Copied and not read through a pointer, since the offset need not be aligned for a float. It
// relies on a machine that stores floats in the file's byte order.
float lef(const std::vector<uint8_t>& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

VstIntPtr offline_host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetCurrentProcessLevel ? kVstProcessLevelOffline : 0;
}

// Offline, as a render to a file: the rig runs far faster than real time.
struct recorder_rig {
    // wire_left connects a constant 0.5 for tests that need some signal but not a particular one;
    // the others wire the input themselves. Nothing is started here, so format, time limit and
    // host can still be changed.
    explicit recorder_rig(const char* name = "take", bool wire_left = false) : folder("wave_recorder") {
        rig.app.folder = folder.path;
        rig.app.host = &offline_host;
        rec = &rig.add(new ug_wave_recorder);
        rig.set_value_text(*rec, ug_wave_recorder::pn_file_name, name);
        if (wire_left) rig.constant(0.5f, *rec, ug_wave_recorder::pn_left);
    }
    std::string file(const char* name = "take.wav") const { return folder.path + "/" + name; }
    temp_folder folder;
    module_rig rig;
    ug_wave_recorder* rec = nullptr;
};

// Notes each command line and starts nothing. Each launch counts as successful and already ended,
// so the recorder has no process to wait for.
struct launch_recorder : qv::process_launcher {
    std::vector<std::vector<std::string>> started;
    int64_t start(const std::vector<std::string>& argv, const std::string&, std::string&) override {
        started.push_back(argv);
        return 1;
    }
    bool has_ended(int64_t) override { return true; }
};

} // namespace

TEST(WaveRecorder, HeaderAndSamplesOfEachFormatAndChannelCount) {
    struct row {
        const char* what;
        const char* format;
        bool stereo;
        uint16_t tag, bits;
    };
    for (const row& r : {row{"16-bit mono", "0", false, 1, 16}, row{"16-bit stereo", "0", true, 1, 16},
                         row{"float mono", "1", false, 3, 32}, row{"float stereo", "1", true, 3, 32}}) {
        recorder_rig p;
        p.rig.set_value_text(*p.rec, ug_wave_recorder::pn_format, r.format);
        p.rig.constant(1.0f, *p.rec, ug_wave_recorder::pn_left);
        // The number of channels follows from the wiring: with the right input left unconnected
        // the file is mono.
        if (r.stereo) p.rig.constant(-2.0f, *p.rec, ug_wave_recorder::pn_right);
        p.rig.start();
        p.rig.run(3000);
        // The sizes in the header are final only after closing, so the file is read after this.
        p.rec->close();
        const uint16_t channels = r.stereo ? 2 : 1;
        // For example, 3000 frames of float stereo are 3000 * 2 * 32 / 8 = 24000 bytes.
        const uint32_t data = 3000u * channels * r.bits / 8;
        const auto b = read_all(p.file());
        ASSERT_EQ(b.size(), 44 + data) << r.what;
        // The expected header is built byte by byte, lowest byte first, so the comparison does not
        // depend on the machine's own byte order or on any code of the recorder.
        std::vector<uint8_t> header = {'R', 'I', 'F', 'F'};
        auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(v >> (8 * i))); };
        auto put16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) header.push_back(static_cast<uint8_t>(v >> (8 * i))); };
        // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36 header bytes plus the data.
        put32(data + 36);
        for (char c : std::string("WAVEfmt ")) header.push_back(static_cast<uint8_t>(c));
        // In order: length of the fmt chunk, format tag, channels, sample rate and bytes per
        // second, which is 176400 for 16-bit stereo.
        put32(16), put16(r.tag), put16(channels), put32(44100), put32(44100u * channels * r.bits / 8);
        put16(channels * r.bits / 8), put16(r.bits);
        for (char c : std::string("data")) header.push_back(static_cast<uint8_t>(c));
        put32(data);
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 44), header) << r.what;
        // Left first; full scale limited to 0.999 in 16 bits.
        const size_t last = 44 + data - channels * r.bits / 8u;
        if (r.bits == 16) {
            // 0.999 * 32768 is 32735.2, stored as 32735. The right input of -2.0 is held to the
            // same limit on the negative side.
            EXPECT_EQ(le16s(b, last), 32735) << r.what;
            if (r.stereo) {
                EXPECT_EQ(le16s(b, last + 2), -32735) << r.what;
            }
        } else {
            // Float samples are stored without a limit, so even -2.0 comes back exactly.
            EXPECT_EQ(lef(b, last), 1.0f) << r.what;
            if (r.stereo) {
                EXPECT_EQ(lef(b, last + 4), -2.0f) << r.what;
            }
        }
        EXPECT_EQ(p.rec->channels(), channels);
    }
}

TEST(WaveRecorder, TheTimeLimitRequestsTheStopAtItsLastSample) {
    recorder_rig p;
    p.rig.set_value_text(*p.rec, ug_wave_recorder::pn_time_limit, "4");
    p.rig.constant(0.25f, *p.rec, ug_wave_recorder::pn_left);
    p.rig.start();
    // Four seconds at 44100 Hz are 176400 samples. This run ends one short of them, so the single
    // sample that follows has to trigger the stop.
    p.rig.run(176399, 4096);
    EXPECT_FALSE(p.rig.engine.IsStopRequested());
    p.rig.run(1);
    EXPECT_TRUE(p.rig.engine.IsStopRequested());
    p.rec->close();
    const auto b = read_all(p.file());
    // Two bytes for each 16-bit mono sample, with nothing recorded beyond the limit.
    EXPECT_EQ(le32(b, 40), 176400u * 2);
}

// A host keeps the engine running past the stop the recorder asks for: the
// file ends at the limit all the same, complete before the module closes
// when the render is offline (the host waits for it), and nothing after
// the limit reaches it.
TEST(WaveRecorder, TheTimeLimitCompletesTheFileAtItsSampleWhileTheEngineRunsOn) {
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "real time");
        recorder_rig p;
        // Without a host the engine counts as running in real time, where the recorder does not
        // wait for the disk.
        if (!offline) p.rig.app.host = nullptr;
        p.rig.set_value_text(*p.rec, ug_wave_recorder::pn_time_limit, "0.5");
        p.rig.constant(0.25f, *p.rec, ug_wave_recorder::pn_left);
        p.rig.start();
        // The limit of 0.5 s is sample 22050, which falls 34 samples into the 44th block of 512
        // (43 * 512 = 22016). The recorder therefore has to cut inside a block and not at its
        // edge.
        p.rig.run(44100, 512);
        EXPECT_TRUE(p.rec->recording_ended());
        // Only offline must the file be complete at this point. In real time the worker may still
        // be writing, so that case is checked after close().
        if (offline) {
            const auto b = read_all(p.file());
            ASSERT_EQ(b.size(), 44u + 22050u * 2);
            EXPECT_EQ(le32(b, 4), 22050u * 2 + 36);
            EXPECT_EQ(le32(b, 40), 22050u * 2);
        }
        // Another second of input after the limit; the size checked below shows that none of it
        // was added.
        p.rig.run(44100, 512);
        p.rec->close();
        const auto b = read_all(p.file());
        ASSERT_EQ(b.size(), 44u + 22050u * 2);
        EXPECT_EQ(le32(b, 40), 22050u * 2);
        // The last sample is still signal, 0.25 * 32768 = 8192, so the file was cut and not padded
        // with silence.
        EXPECT_EQ(le16s(b, b.size() - 2), 8192);
        EXPECT_TRUE(p.rig.app.take_messages().empty());
    }
}

TEST(WaveRecorder, TheFileStaysInsideTheFolder) {
    recorder_rig up("../escape", true);
    // The folder part of the name is dropped: the file appears as escape.wav inside the folder,
    // and the parent directory stays without one.
    up.rig.start();
    up.rig.run(100);
    up.rec->close();
    EXPECT_TRUE(fs::exists(up.file("escape.wav")));
    EXPECT_FALSE(fs::exists(fs::path(up.folder.path).parent_path() / "escape.wav"));

#if !defined(_WIN32) // the test runs of Windows builds make no links
    recorder_rig link("planted", true);
    // The process number keeps test runs at the same time from sharing this file, which lies
    // outside the temporary folder and is therefore removed by hand below.
    const std::string victim = link.folder.path + "/../victim_" + std::to_string(::getpid());
    std::ofstream(victim) << "keep";
    // The link sits exactly where the recorder will create its output. Opening through it would
    // overwrite the file outside the folder.
    fs::create_symlink(victim, link.file("planted.wav"));
    link.rig.start();
    link.rig.run(100);
    link.rec->close();
    // Still the four bytes of "keep", so nothing was written through the link.
    EXPECT_EQ(fs::file_size(victim), 4u);
    fs::remove(victim);
    EXPECT_TRUE(link.rig.engine.IsStopRequested());
    const auto messages = link.rig.app.take_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.view().find("File open error : "), std::string_view::npos);
#endif
}

TEST(WaveRecorder, AFullRingInRealTimeIsReportedOnceAndStopsTheEngine) {
    recorder_rig p;
    p.rig.app.host = nullptr; // real time
    // A disk that does not answer until the render is over (the recorder
    // writes its own file, so the worker is held): the audio thread's
    // blocks fill the ring without a pass of the worker.
    file_worker& worker = p.rig.engine.GetFileWorker();
    worker.set_pass_delay(std::chrono::minutes(1));
    p.rig.constant(0.5f, *p.rec, ug_wave_recorder::pn_left);
    p.rig.start();
    // Read after the start, so passes that the start itself caused do not count.
    const uint64_t passes = worker.pass_count();
    // 132300 samples against the 88200 that fit in two seconds, so the ring must overflow with the
    // worker held.
    p.rig.run(3 * 44100, 4096); // more than the ring's 2 s
    EXPECT_EQ(worker.pass_count(), passes) << "the worker served the recorder during the render";
    // Lifted before close(), which needs the worker to write out the rest and would otherwise face
    // the delay of a minute.
    worker.set_pass_delay(std::chrono::microseconds(0));
    EXPECT_TRUE(p.rig.engine.IsStopRequested());
    const auto messages = p.rig.app.take_messages();
    // Many blocks find the ring full, but the error is reported for the first of them only.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.view().find("Error writing file"), std::string_view::npos);
    p.rec->close();
    // What was queued reached the file, and the header counts it.
    const auto b = read_all(p.file());
    // How many samples got into the ring is not fixed here, so the header is compared with the
    // file's real length.
    EXPECT_EQ(le32(b, 40), b.size() - 44);
}

TEST(WaveRecorder, ADestroyedRecorderStillCompletesItsHeader) {
    // Declared outside the block below, so the folder and the file outlive the rig.
    temp_folder folder("wave_recorder");
    {
        module_rig rig;
        rig.app.folder = folder.path;
        auto& rec = rig.add(new ug_wave_recorder);
        rig.set_value_text(rec, ug_wave_recorder::pn_file_name, "kept");
        rig.constant(0.5f, rec, ug_wave_recorder::pn_left);
        rig.start();
        // There is no close() after this: the end of the block destroys the rig and the recorder
        // with it, and that alone has to finish the file.
        rig.run(5000);
    }
    const auto b = read_all(folder.path + "/kept.wav");
    // 5000 mono samples of 2 bytes each after the 44 bytes of header.
    ASSERT_EQ(b.size(), 44u + 10000u);
    EXPECT_EQ(le32(b, 40), 10000u);
}

TEST(WaveRecorder, PlayWavefileStartsThePlayerWithThePathAsOneArgument) {
    recorder_rig p("name with spaces; rm -rf x", true);
    launch_recorder launcher;
    p.rec->use_launcher(launcher);
    // With no system player set, the recorder turns to the launcher and a player program.
    p.rec->use_sound_player(nullptr);
    p.rig.set_value_text(*p.rec, ug_wave_recorder::pn_play, "1");
    p.rig.start();
    p.rig.run(100);
    p.rec->close();
    ASSERT_EQ(launcher.started.size(), 1u);
    const auto& argv = launcher.started[0];
    // The spaces and the semicolon in the name must not split it: the whole path stays in the last
    // of three arguments, as no shell reads the line.
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "aplay");
    // Compared as paths and not as strings, so that a different way of writing the separators does
    // not matter.
    EXPECT_EQ(std::filesystem::path(argv[2]), std::filesystem::path(p.file("name with spaces; rm -rf x.wav")));
}

TEST(WaveRecorder, PlayWavefileHandsTheFinishedFileToTheSystemsPlayerOnce) {
    for (const char* play : {"1", "0"}) {
        recorder_rig p("played", true);
        qv::test::recording_sound_player player;
        launch_recorder launcher;
        p.rec->use_sound_player(&player);
        p.rec->use_launcher(launcher);
        p.rig.set_value_text(*p.rec, ug_wave_recorder::pn_play, play);
        p.rig.start();
        p.rig.run(3000);
        p.rec->close();
        // The second close must neither play the file again nor change it.
        p.rec->close();
        EXPECT_TRUE(launcher.started.empty()) << "no player program beside the system's";
        // With playing switched off, neither of the two ways may be used.
        if (play[0] == '0') {
            EXPECT_TRUE(player.played.empty());
            continue;
        }
        ASSERT_EQ(player.played.size(), 1u);
        EXPECT_EQ(fs::path(player.played[0]), fs::path(p.file("played.wav")));
        // Whole when handed over: the header counts every sample written.
        const std::vector<char>& b = player.contents[0];
        // 3000 mono samples of 2 bytes. The contents were captured at the moment of playing, so a
        // header completed only later would show here.
        ASSERT_EQ(b.size(), 44u + 6000u);
        EXPECT_EQ(le32(std::vector<uint8_t>(b.begin(), b.end()), 40), 6000u);
    }
}

TEST(WaveRecorder, AudioOutWritesInFileModeOnly) {
    for (const char* mode : {"0", "1", "2"}) {
        temp_folder folder("audio_out");
        module_rig rig;
        rig.app.folder = folder.path;
        auto& out = rig.add(new ug_wave_out);
        rig.set_value_text(out, ug_wave_out::pn_file_name, "take");
        rig.set_value_text(out, ug_wave_out::pn_mode, mode);
        // 0.01 s is 441 samples, so the 1000 rendered below go past the limit.
        rig.set_value_text(out, ug_wave_out::pn_sample_time, "0.01");
        rig.constant(0.5f, out, ug_wave_out::pn_left);
        rig.start();
        rig.run(1000);
        out.close();
        // Together the two checks give the modes: 0 writes the file and asks for the stop at the
        // time limit, 1 does neither, and 2 asks for the stop without writing a file.
        EXPECT_EQ(fs::exists(folder.path + "/take.wav"), mode[0] == '0') << mode;
        EXPECT_EQ(rig.engine.IsStopRequested(), mode[0] != '1') << mode;
    }
}

TEST(WaveRecorder, AFloatRecordingPlaysBackAtHalfLevel) {
    temp_folder folder("round_trip");
    // The sine peaks at 0.9. The offset of 0.1 makes it asymmetric, so a flipped sign would not go
    // unnoticed.
    auto input = [](uint32_t t) { return 0.8f * std::sin(0.01f * static_cast<float>(t)) + 0.1f; };
    {
        module_rig rig;
        rig.app.folder = folder.path;
        rig.app.host = &offline_host;
        auto& rec = rig.add(new ug_wave_recorder);
        rig.set_value_text(rec, ug_wave_recorder::pn_file_name, "trip");
        // Float, because a step in 16 bits is about 3e-5, too coarse for the tolerance of 1e-6
        // used below.
        rig.set_value_text(rec, ug_wave_recorder::pn_format, "1");
        auto& src = rig.stream(input);
        rig.connect(src, 0, rec, ug_wave_recorder::pn_left);
        rig.start();
        rig.run(20000);
        // The file has to be finished before the second rig opens it.
        rec.close();
    }
    module_rig rig;
    rig.app.folder = folder.path;
    auto& player = rig.add(new ug_wave_player);
    rig.set_value_text(player, ug_wave_in::pn_file_name, "trip");
    rig.constant(1.0f, player, ug_wave_in::pn_gate);
    rig.constant(0.5f, player, ug_wave_in::pn_pitch_shift);
    auto& out = rig.capture(player, ug_wave_in::pn_left_out);
    rig.start();
    // Shorter than the 20000 recorded frames, so that input(t + 1) is still in the file for the
    // last sample compared.
    rig.run(19000);
    // The player is a frame ahead of its start (its phase moves first).
    double worst = 0;
    for (uint32_t t = 10; t < 19000; ++t)
        worst = std::max(worst, std::fabs(out.samples[t] - 0.5 * input(t + 1)));
    EXPECT_LT(worst, 1e-6);
}
