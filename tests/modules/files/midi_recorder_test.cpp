// "MIDI Recorder" in an engine: the bytes of its file, its channel, files it
// may not make, a ring that overflows, and its file played back by "MIDI
// Player".

#include "modules/files/ug_midi_player.h"
#include "modules/files/ug_midi_recorder.h"
#include "modules/midi/ug_midi_device.h"

#include "engine/connector.h"
#include "engine/file_worker.h"
#include "framework/vst2/vst2_abi.h"
#include "tests/engine/container_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;
using heard = std::vector<std::pair<uint32_t, uint32_t>>; // (sample, word)

// Sends what the test hands it at the given times.
class midi_sender : public ug_base {
public:
    ug_base* create_instance() override { return new midi_sender; }
    void list_interface(InterfaceObjectArray& pins) override { pin_list(pins).midi_out("MIDI Out", &out); }
    // A message is one word with the status in its low byte, then the first and second data bytes:
    // 0x643C90 is a note-on (0x90) for key 60 (0x3C) at velocity 100 (0x64).
    void send(uint32_t time, uint32_t word) { out.send({time, static_cast<int32_t>(word)}); }
    midi_output out;
};

class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    void on_midi(uint32_t time, uint32_t message) override { got.emplace_back(time, message); }
    heard got;
};

struct folder {
    // The process id keeps test programs that run at the same time apart, but every folder of one
    // process gets the same path and wipes it first, so two of them must not be alive together.
    folder() : path(fs::temp_directory_path() / ("qv_recorder_" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~folder() { fs::remove_all(path); }
    // A file that is absent reads as no bytes, so a comparison with the wanted bytes fails instead
    // of throwing.
    bytes read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), {});
    }
    fs::path path;
};

// The 24 bytes before the events: an 8-byte chunk header, 8 bytes of data (format 0, one track,
// the division, two zero bytes), then "MTrk" and the big-endian track length. The division 0xE728
// means 25 frames of 40 ticks, so one tick is a millisecond and no tempo is needed.
const bytes header_of(uint32_t track_bytes) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0, 'M', 'T', 'r', 'k',
            uint8_t(track_bytes >> 24), uint8_t(track_bytes >> 16), uint8_t(track_bytes >> 8), uint8_t(track_bytes)};
}

// The file of one recording: `events` sent to a recorder on `channel`
// ("-1" all), the engine run past the last, then closed.
struct recording {
    // The file name and channel are set and the pins joined before the rig is built, so the
    // recorder has them when the engine starts. The file is finished by closing the rig's root or
    // by destroying this object, so tests read it only after one of the two.
    recording(const folder& f, const char* name, const char* channel = "-1") {
        rig.app.folder = f.path.string();
        sender = rig.add<midi_sender>();
        recorder = rig.add<ug_midi_recorder>();
        recorder->get_plug(ug_midi_recorder::pn_file_name)->SetValueText(name);
        recorder->get_plug(ug_midi_recorder::pn_channel)->SetValueText(channel);
        connect_plugs(sender->get_plug(0), recorder->get_plug(ug_midi_recorder::pn_midi_in));
        rig.build();
    }
    // All events are queued before the engine runs. The end is the time of the last one, so the
    // list must be in rising order. The loop goes on while the clock equals that time, so an event
    // on the final sample is still handled, and an empty list still runs the engine once from time
    // 0.
    void play(const heard& events) {
        for (const auto& [time, word] : events) sender->send(time, word);
        const uint32_t end = events.empty() ? 0 : events.back().first;
        while (rig.engine.now() <= end) rig.run(1 << 16);
    }
    // Takes the messages away from the app, so a second call shows only what was raised since the
    // first.
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& m : rig.app.take_messages()) texts.push_back(m.text.str());
        return texts;
    }
    container_rig rig{256};
    midi_sender* sender = nullptr;
    ug_midi_recorder* recorder = nullptr;
};

} // namespace

// Each event is a variable-length delta in milliseconds and then the message on channel 1. Sample
// 44100 is 1000 ms, and 1000 = 7 * 128 + 104 gives 0x87 0x68. Ten minutes are 600000 ms = 36 *
// 16384 + 79 * 128 + 64, giving 0xA4 0xCF 0x40. Samples 1 to 10 are still millisecond 0. The
// channel text counts from 0, so "4" lets through status 0x94 only.
TEST(MidiRecorder, EventsAsTheFileHoldsThem) {
    const struct {
        const char* what;
        const char* channel;
        heard events;
        bytes track; // without the end of track
    } rows[] = {
        {"a note held a second", "-1", {{0, 0x643C90}, {44100, 0x003C80}}, {0, 0x90, 60, 100, 0x87, 0x68, 0x80, 60, 0}},
        {"velocity 0 on channel 3", "-1", {{10, 0x004092}}, {0, 0x80, 64, 0}},
        {"a program change on channel 10", "-1", {{0, 0x0007C9}}, {0, 0xC0, 7}},
        {"clock and system exclusive", "-1", {{0, 0xF8}, {5, 0xF0}, {6, 0x7F0AB3}}, {0, 0xB0, 10, 127}},
        {"channel 5 only", "4", {{0, 0x643C90}, {1, 0x643D94}, {2, 0x643E95}}, {0, 0x90, 61, 100}},
        {"ten minutes in", "-1", {{44100u * 600, 0x643C90}}, {0xA4, 0xCF, 0x40, 0x90, 60, 100}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        folder f;
        {
            // The inner scope ends the recording before the file is read.
            recording rec(f, "take", r.channel);
            rec.play(r.events);
            rec.rig.root.close();
            EXPECT_TRUE(rec.messages().empty());
        }
        // The track length also counts the four bytes of the end of track, which the rows leave
        // out.
        bytes want = header_of(static_cast<uint32_t>(r.track.size() + 4));
        want.insert(want.end(), r.track.begin(), r.track.end());
        want.insert(want.end(), {0x00, 0xFF, 0x2F, 0x00});
        EXPECT_EQ(f.read("take.mid"), want);
    }
}

// A folder given in the name is dropped and the file lands in the app's folder under its last
// part. A name that cannot be opened must give one message and ask the engine to stop.
TEST(MidiRecorder, FilesItMayNotMake) {
    folder f;
    fs::create_directories(f.path / "inside");
    fs::create_symlink(f.path / "outside.mid", f.path / "linked.mid");
    const struct {
        const char* name;
        const char* written; // "": nothing
    } rows[] = {
        {"../escape", "escape.mid"},
        {"inside/take.mid", "take.mid"},
        {"..", ""},
        {"linked", ""}, // the link is not followed
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        {
            recording rec(f, r.name);
            rec.play({{0, 0x643C90}});
            rec.rig.root.close();
            const std::vector<std::string> messages = rec.messages();
            if (*r.written) {
                EXPECT_TRUE(messages.empty());
                EXPECT_FALSE(rec.rig.engine.IsStopRequested());
            } else {
                // The assertion guards the index below it. A search that may only match at
                // position 0 tests the start of the text, leaving the rest of the message free.
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].rfind("ug_midi_recorder : File open error : ", 0), 0u) << messages[0];
                EXPECT_TRUE(rec.rig.engine.IsStopRequested());
            }
        }
        if (*r.written) {
            // 24 bytes of header, one note of 4 bytes and the end of track of 4.
            EXPECT_EQ(f.read(r.written).size(), 24u + 4 + 4);
        }
    }
    // With a link that was followed, its target would now exist. The other two paths are where the
    // folders in the names would have led.
    EXPECT_FALSE(fs::exists(f.path / "outside.mid"));
    EXPECT_FALSE(fs::exists(f.path.parent_path() / "escape.mid"));
    EXPECT_FALSE(fs::exists(f.path / "inside" / "take.mid"));
}

// Answers the query for the process level with "offline" and any other opcode with 0.
VstIntPtr offline_host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetCurrentProcessLevel ? kVstProcessLevelOffline : 0;
}

// Twice as many event bytes as the ring holds, within one block.
heard flood() {
    // 128 events share each sample, so the delta between neighbours is 0 or 1 ms and takes one
    // byte. With three bytes of note-on, each event is 4 bytes, and half as many events as the
    // ring has bytes fill it twice.
    heard events;
    for (uint32_t i = 0; i < ug_midi_recorder::ring_bytes / 2; ++i) events.emplace_back(i / 128, 0x643C90);
    return events;
}

// Reads the big-endian length at offsets 20 to 23, so the file must hold at least the 24 header
// bytes.
uint32_t track_length(const bytes& file) {
    return uint32_t(file[20]) << 24 | uint32_t(file[21]) << 16 | uint32_t(file[22]) << 8 | file[23];
}

TEST(MidiRecorderThreads, AFullRingStopsTheRecordingOnceAndTheFileStaysReadable) {
    folder f;
    {
        recording rec(f, "full");
        // The long delay between the worker's passes keeps the ring from being emptied while the
        // flood arrives.
        rec.rig.engine.GetFileWorker().set_pass_delay(std::chrono::milliseconds(200));
        rec.play(flood());
        EXPECT_FALSE(rec.recorder->is_recording());
        EXPECT_TRUE(rec.rig.engine.IsStopRequested());
        // One message although many events find no room: the recording stops at the first failure.
        // Taking it here lets the check after the close prove that closing adds no second one.
        EXPECT_EQ(rec.messages(), std::vector<std::string>{"ug_midi_recorder : Error writing file"});
        rec.rig.engine.GetFileWorker().set_pass_delay(std::chrono::microseconds(0));
        rec.rig.root.close();
        EXPECT_TRUE(rec.messages().empty());
    }
    const bytes file = f.read("full.mid");
    ASSERT_GT(file.size(), 24u);
    // The length in the header must match what really reached the disk, although the recording was
    // cut off.
    EXPECT_EQ(track_length(file), file.size() - 24);
    EXPECT_EQ((file.size() - 24 - 4) % 4, 0u); // whole events only
    EXPECT_EQ(bytes(file.end() - 4, file.end()), (bytes{0x00, 0xFF, 0x2F, 0x00}));
}

// The same flood as in the overflow test, but the host reports offline processing. All events must
// arrive, so the file has the exact size of 4 bytes for each event plus header and end of track.
TEST(MidiRecorderThreads, OfflineASlowDiskLosesNothing) {
    folder f;
    const heard events = flood();
    {
        recording rec(f, "slow");
        rec.rig.app.host = &offline_host;
        rec.rig.engine.GetFileWorker().set_pass_delay(std::chrono::milliseconds(10));
        rec.play(events);
        EXPECT_TRUE(rec.recorder->is_recording());
        rec.rig.root.close();
        EXPECT_TRUE(rec.messages().empty());
        EXPECT_FALSE(rec.rig.engine.IsStopRequested());
    }
    const bytes file = f.read("slow.mid");
    ASSERT_EQ(file.size(), 24 + events.size() * 4 + 4);
    EXPECT_EQ(track_length(file), file.size() - 24);
}

// Nothing closes the root here: destroying the recording alone has to write the end of track and
// the right length, 8 bytes for one note and the end.
TEST(MidiRecorder, AFileStillOpenWhenTheModuleGoesIsComplete) {
    folder f;
    {
        recording rec(f, "left");
        rec.play({{0, 0x643C90}});
    }
    bytes want = header_of(8);
    want.insert(want.end(), {0, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(f.read("left.mid"), want);
}

TEST(MidiRecorder, ThePlayerPlaysTheRecordingBackWithinAMillisecond) {
    folder f;
    // The last two events, at samples 132307 and 132308, both fall in millisecond 3000, so their
    // order in the file is tested too.
    const heard sent = {{0, 0x643C93}, {100, 0x0007C9}, {22050, 0x003C93}, {30001, 0x7F0AB5},
                        {44100 * 3 + 7, 0x402095}, {44100 * 3 + 8, 0x2000E1}};
    {
        recording rec(f, "trip");
        rec.play(sent);
        rec.rig.root.close();
    }
    container_rig rig(256);
    rig.app.files["trip"] = f.read("trip.mid");
    auto* player = rig.add<ug_midi_player>();
    auto* out = rig.add<midi_listener>();
    player->get_plug(ug_midi_player::pn_file_name)->SetValueText("trip");
    connect_plugs(player->get_plug(ug_midi_player::pn_midi_out), out->get_plug(1));
    rig.build();
    rig.run(44100 * 4);
    heard played;
    // Messages with a status of 0xF0 or above are left out, as none of them was sent to the
    // recorder.
    for (const auto& w : out->got)
        if ((w.second & 0xF0) != 0xF0) played.push_back(w);
    ASSERT_EQ(played.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // On channel 1, a velocity-0 note-on as a note-off.
        uint32_t want = sent[i].second & ~0x0Fu;
        if ((want & 0xF0) == 0x90 && !(want >> 16)) want = (want & ~0xF0u) | 0x80;
        EXPECT_EQ(played[i].second, want);
        // Times are cut down to whole milliseconds, so playback is never late and is early by less
        // than 44.1 samples. Sample 30001 is 680.29 ms, is written as 680 and comes back near
        // sample 29988.
        EXPECT_LE(played[i].first, sent[i].first);
        EXPECT_GT(played[i].first + 44.1, sent[i].first);
    }
}
