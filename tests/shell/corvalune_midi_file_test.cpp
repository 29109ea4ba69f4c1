// MIDI files through the plug-in's entry point: a "MIDI Player" on the
// patch's MIDI output, its file embedded in the patch or beside the
// library, rendered by the host tool's renderer.
#include "tests/modules/files/smf_bytes_fixture.h"
#include "tests/shell/patch_library_fixture.h"

#include "framework/number_text.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/smf_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace smf_bytes;

namespace {

using heard = std::vector<std::tuple<int64_t, int, int, int>>; // frame, status, data1, data2

std::string hex(const bytes& b) {
    std::string s;
    for (uint8_t v : b) s += qv::format_c("%02x", v);
    return s;
}

std::string player_patch(const std::string& file_name, const std::string& embedded) {
    return R"({"document": {"unique_id": "QvMp", "embedded_files": [)" + embedded +
           R"(]}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Player",
      "modules": [{"id": "player", "type": "MIDI Player", "title": "Player", "values": {"File Name": ")" +
           file_name + R"("}},
                  {"id": "tone", "type": "1 KHz Tone", "title": "Tone"}],
      "wires": [{"from": ["player", "MIDI Out"], "to": ["io", "MIDI Out"]},
                {"from": ["tone", "Signal Out"], "to": ["io", "Out Left"]}]}]}})";
}

// Channel messages and start and stop the effect sent in `seconds`.
heard render_midi(const std::string& library, double seconds) {
    qvhost::host_context host;
    qvhost::plugin_instance p(library, host);
    qvhost::render_options o;
    o.seconds = seconds;
    o.audio_thread = false;
    qvhost::render(p, qvhost::sequence_from_notes({}), o);
    heard h;
    for (const auto& r : host.midi_output())
        if (r.data[0] != 0xF8) h.emplace_back(r.frame, r.data[0], r.data[1], r.data[2]);
    return h;
}

// A file of an installed Debian package, found with dpkg -L; "" when the
// package or the file is not there.
std::string installed_file(const std::string& package, const std::string& file_name) {
    std::unique_ptr<FILE, int (*)(FILE*)> list(::popen(("dpkg -L " + package + " 2>/dev/null").c_str(), "r"),
                                               ::pclose);
    if (!list) return {};
    char line[4096];
    while (std::fgets(line, sizeof line, list.get())) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (std::filesystem::path(path).filename() == file_name && std::filesystem::is_regular_file(path)) return path;
    }
    return {};
}

} // namespace

TEST(CorvaluneMidiFile, ThePlayerPlaysItsFileFromThePatchOrBesideTheLibrary) {
    // A quarter apart at 120 bpm: half a second, 22,050 frames.
    const bytes tune = smf(1, 96, {chunk("MTrk", {0, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x60, 0xC1, 5})});
    // The host gets a two-byte message's unused byte as 0xFF.
    const heard want = {{0, 0xFA, 0, 0}, {0, 0x90, 60, 100}, {22050, 0x80, 60, 0}, {44100, 0xC1, 5, 0xFF},
                        {44100, 0xFC, 0, 0}};
    {
        SCOPED_TRACE("embedded, named without its extension");
        patch_library lib("Embedded", player_patch("tune", R"({"class": "imbedded_file", "name": "tune.mid", "data": ")" +
                                                               hex(tune) + R"("})"));
        EXPECT_EQ(render_midi(lib.path, 1.2), want);
    }
    {
        SCOPED_TRACE("beside the library");
        patch_library lib("Disk", player_patch("disk.mid", ""));
        std::filesystem::create_directories(lib.folder.path / "Disk");
        write_file(lib.folder.file("Disk/disk.mid"), tune);
        EXPECT_EQ(render_midi(lib.path, 1.2), want);
    }
}

TEST(CorvaluneMidiFile, AnInstalledInventionPlaysEveryNoteAtItsTime) {
    const std::string file = installed_file("chuck-data", "bwv772.mid");
    if (file.empty()) GTEST_SKIP() << "chuck-data's bwv772.mid is not installed";
    // Format 1, three tracks: what another reader makes of it.
    const qvhost::midi_sequence wanted = qvhost::read_smf_file(file);
    std::vector<std::pair<double, int>> notes; // seconds, note
    for (const auto& e : wanted.events)
        if ((e.data[0] & 0xF0) == 0x90 && e.data[2] > 0) notes.emplace_back(e.seconds, e.data[1]);
    ASSERT_GT(notes.size(), 100u);

    patch_library lib("Invention", player_patch(file, ""));
    std::vector<std::pair<int64_t, int>> played;
    for (const auto& [frame, status, note, velocity] : render_midi(lib.path, wanted.end_seconds + 1.0))
        if ((status & 0xF0) == 0x90 && velocity > 0) played.emplace_back(frame, note);
    ASSERT_EQ(played.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(played[i].second, notes[i].second) << i;
        EXPECT_NEAR(played[i].first, notes[i].first * 44100, 44.1) << i; // within 1 ms
    }
}
