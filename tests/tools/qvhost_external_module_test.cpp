// The external module test plug-in through the host tool: a tone through
// the gain test module, whose library the patch embeds, rendered at the
// module's gain; its face on the editor's panel, which asks the engine
// object for the gain when clicked and shows the answer; and patches whose
// module library is missing or a Windows one, which play without it.
#include "tests/framework/gui/gui_fixture.h"
#include "tests/hosting/external_face_fixture.h"
#include "tests/shell/shell_command_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "framework/gui/CBitmap.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/sound_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

using qv::gui::test::read_picture;

struct tool_run {
    int code;
    std::string out, err;
};

tool_run run_host_tool(const qvhost::command_args& args) {
    std::ostringstream out, err;
    const int code = qvhost::run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

// Peaks of both channels after the first tenth of a second.
std::pair<double, double> channel_peaks(const std::string& wav) {
    const qvhost::audio_buffer audio = qvhost::read_sound_file(wav);
    return {qvhost::peak_level(qvhost::channel_span(audio, 0, 0.1, 60)),
            qvhost::peak_level(qvhost::channel_span(audio, 1, 0.1, 60))};
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A tone through two gain modules into the left output, and straight into
// the right one; with an embedded file when one is given (hex).
std::string two_gains_patch(const std::string& embedded_hex) {
    const std::string files =
        embedded_hex.empty()
            ? std::string()
            : R"(, "embedded_files": [{"class": "imbedded_file", "name": "gain_module.qvm", "data": ")" +
                  embedded_hex + R"("}])";
    return R"({"version": 110000, "document": {"unique_id": "QvGp", "programs": 1, "flags": 2)" + files +
           R"(}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Gains",
        "modules": [{"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
                    {"id": "g1", "type": "test.gain", "title": "First", "values": {"Gain": "0.5"}},
                    {"id": "g2", "type": "test.gain", "title": "Second", "values": {"Gain": "0.5"}}],
        "wires": [{"from": ["tone", "Signal Out"], "to": ["g1", "Signal In"]},
                  {"from": ["g1", "Signal Out"], "to": ["g2", "Signal In"]},
                  {"from": ["g2", "Signal Out"], "to": ["io", "Out Left"]},
                  {"from": ["tone", "Signal Out"], "to": ["io", "Out Right"]}]}]}})";
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(QvhostExternalModule, RenderPlaysTheToneAtTheModulesGain) {
    scratch_folder folder;
    const std::string wav = folder.file("out.wav");
    const tool_run r = run_host_tool({"render", QV_CORVALUNE_GAIN, "-o", wav, "-s", "0.3", "-q"});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    const auto [left, right] = channel_peaks(wav);
    EXPECT_GT(right, 0.4);
    EXPECT_NEAR(left / right, 0.25, 1e-4) << left << " " << right;
}

TEST(QvhostExternalModule, TheFaceShowsAndAClickShowsTheGainTheEngineObjectSent) {
    scratch_folder folder;
    const std::string before = folder.file("before.png"), after = folder.file("after.png");
    const std::string script = folder.file("click.txt");
    // Played on: the engine object is there for the face's question.
    std::ofstream(script) << "play 0.05\nidle 2\nsnapshot " << before << "\nclick 48 44\nplay 0.05\nidle 3\n";
    const tool_run r = run_host_tool({"editor", QV_CORVALUNE_GAIN, "--script", script, "--png", after});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    qv::gui::test::expect_golden(read_picture(before), "gain_editor_panel");
    qv::gui::test::expect_golden(read_picture(after), "gain_editor_panel_clicked");
}

// The host thread that ran the editor keeps the plug-in loaded after the
// host closed it, until the process ends; its module library must not
// take the plug-in with it then.
TEST(QvhostExternalModule, AHostThatShowedTheFaceExitsCleanly) {
    scratch_folder folder;
    const std::string ran =
        run_command_line(std::string(QV_QVHOST) + " editor " + shell_quoted(QV_CORVALUNE_GAIN) + " --png " +
                         shell_quoted(folder.file("face.png")) + " >/dev/null 2>&1; echo \"exit $?\"");
    EXPECT_NE(ran.find("exit 0"), std::string::npos) << ran;
}

// Played from a patch file beside the player, as a host would: the gain
// modules stand in switched off, each says so once, the right output plays.
TEST(QvhostExternalModule, AMissingOrWindowsLibraryLeavesPlaceholdersAndTheRestPlays) {
    gain_library gains; // the builder knows the gain module's pins
    const struct {
        const char* what;
        std::string embedded_hex;
        const char* id;
    } cases[] = {
        {"unknown id", "", "test.lost"},
        {"Windows library", "4d5a90000300000004000000ffff0000", "test.gain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_folder folder;
        const std::string env = "XDG_CONFIG_HOME=" + shell_quoted(folder.file("config")) +
                                " HOME=" + shell_quoted(folder.path.string()) + " ";
        fs::copy_file(QV_PLAYER, folder.file("Gains.so"));
        const std::string to = c.id;
        const std::vector<uint8_t> patch =
            with_module_id(qv::patch::build_patch(two_gains_patch(c.embedded_hex)), to);
        const std::string dat = folder.file("Gains.dat");
        write_bytes(dat, patch);
        // Trusted, so that an embedded library is written out and tried.
        run_command_line(env + QV_QVPATCH + " trust " + shell_quoted(dat));
        const std::string wav = folder.file("out.wav");
        const std::string played =
            run_command_line(env + QV_QVHOST + " render " + shell_quoted(folder.file("Gains.so")) + " -o " +
                             shell_quoted(wav) + " -s 0.3 -q");
        EXPECT_EQ(count_of(played, "Can't load Module. '" + to + "'"), 2u) << played;
        if (!c.embedded_hex.empty()) {
            EXPECT_EQ(count_of(played, "built for Windows"), 1u) << played;
        }
        const auto [left, right] = channel_peaks(wav);
        EXPECT_EQ(left, 0.0);
        EXPECT_GT(right, 0.4) << played;
    }
}

} // namespace external_face_test
