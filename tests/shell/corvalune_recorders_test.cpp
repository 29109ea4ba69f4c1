// "Wave Recorder" and "MIDI Recorder" in a plug-in, as a musician meets
// them: a host never stops the engine, so the wave ends at its time limit
// by itself while the MIDI goes on being recorded; the library's folder
// for recordings is made when it is missing; a folder that cannot be made
// is said once, with the path and the system's reason.
#include "tests/shell/entry_player_fixture.h"
#include "tests/shell/patch_library_fixture.h"

#include "tools/qvhost/commands.h"
#include "tools/qvhost/smf_reader.h"
#include "tools/qvhost/sound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const recorders_patch = R"x({"document": {"unique_id": "QvRc", "flags": 1}, "patch": {"modules": [
  {"id": "top", "type": "Container", "title": "Rec", "modules": [
    {"id": "osc", "type": "Oscillator"},
    {"id": "wave", "type": "Wave Recorder", "title": "Wave",
     "values": {"File Name": "take", "Time Limit": "0.5"}},
    {"id": "midi", "type": "MIDI Recorder", "title": "Midi", "values": {"File Name": "notes"}}],
   "wires": [
    {"from": ["osc", "Audio Out"], "to": ["wave", "Left (Mono)"]},
    {"from": ["osc", "Audio Out"], "to": ["io", "Out"]},
    {"from": ["io", "MIDI In"], "to": ["midi", "MIDI In"]}]}]}})x";

} // namespace

TEST(CorvaluneRecorders, TheWaveEndsAtItsTimeLimitAndTheMidiGoesOnIntoANewFolder) {
    patch_library lib("Rec", recorders_patch);
    const fs::path folder = lib.folder.path / "Rec";
    ASSERT_FALSE(fs::exists(folder));
    std::ostringstream out, err;
    ASSERT_EQ(qvhost::run_qvhost({"render", lib.path, "-o", lib.folder.file("out.wav"), "-q", "-s", "1", "-n",
                                  "60:0.1:0.2", "-n", "64:0.7:0.2"},
                                 out, err),
              0)
        << err.str();

    ASSERT_TRUE(fs::is_directory(folder));
#if !defined(_WIN32) // Windows folders have no modes
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    const qvhost::audio_buffer take = qvhost::read_sound_file((folder / "take.wav").string());
    ASSERT_EQ(take.channels.size(), 1u);
    EXPECT_EQ(take.frames(), 22050u);
    EXPECT_EQ(fs::file_size(folder / "take.wav"), 44u + 22050u * 2);

    // Both notes, the second long after the wave's limit.
    const qvhost::midi_sequence notes = qvhost::read_smf_file((folder / "notes.mid").string());
    ASSERT_EQ(notes.events.size(), 4u);
    EXPECT_NEAR(notes.events[2].seconds, 0.7, 0.002);
    EXPECT_EQ(notes.events[2].data[0], 0x90);
    EXPECT_EQ(notes.events[2].data[1], 64);
    EXPECT_NEAR(notes.events[3].seconds, 0.9, 0.002);
}

TEST(CorvaluneRecorders, AFolderThatCannotBeMadeIsSaidOnceAndThePlugInPlaysOn) {
    entry_player p("Rec", recorders_patch);
    p.play(1024);
    p.idle();
    ASSERT_EQ(p.boxes.sink.count(), 0u) << p.boxes.sink.last_text();

    // A file where the folder would be, then the host's next resume.
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 0, nullptr, 0);
    const fs::path folder = p.lib.folder.path / "Rec";
    fs::remove_all(folder);
    std::ofstream(folder) << "in the way";
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 1, nullptr, 0);
    p.play(4096);
    p.idle();
    p.idle();

    std::vector<std::string> texts;
    for (size_t i = 0; i < p.boxes.sink.count(); ++i) texts.emplace_back(p.boxes.sink.at(i).text);
    std::sort(texts.begin(), texts.end());
    ASSERT_EQ(texts.size(), 2u) << texts.back();
    EXPECT_EQ(texts[0], "Midi : File open error : " + (folder / "notes.mid").string() + " (Not a directory)");
    EXPECT_EQ(texts[1], "Wave : File open error : " + (folder / "take.wav").string() + " (Not a directory)");
    EXPECT_GT(*std::max_element(p.left.begin() + 1024, p.left.end()), 0.1f);
}
