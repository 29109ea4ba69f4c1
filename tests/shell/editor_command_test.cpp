// The GUI-thread modules' test plug-in (tests/plugins/corvalune/
// command_patch.json) in the host tool's editor, in a process of its own
// with a stand-in "xdg-open" first on the search path that writes down its
// arguments: the panel's golden picture, a knob dragged and let go that a
// "Spring" puts back (the tone playing at the level it sets), and a button
// whose click opens a file of the library's module folder once. The same
// patch read from a ".dat" beside the patch player plays, opens nothing
// and says so once.
#include "tests/framework/gui/gui_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "framework/gui/CBitmap.h"
#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qv::gui::test::read_picture;

namespace {

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// A library copied into a folder of its own, with "notes.txt" in its
// module folder, a user configuration there and the stand-in opener.
struct command_rig {
    scratch_folder folder;
    std::string name;

    explicit command_rig(const std::string& library_name, const std::string& library) : name(library_name) {
        fs::copy_file(library, this->library());
        fs::create_directories(folder.path / name);
        write_file(notes(), std::string("notes"));
        fs::create_directories(folder.path / "bin");
        const std::string opener = folder.file("bin/xdg-open");
        write_file(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + quoted(opened_list()) + "\n");
        ::chmod(opener.c_str(), 0755);
    }
    std::string library() const { return folder.file(name + ".so"); }
    std::string notes() const { return (folder.path / name / "notes.txt").string(); }
    std::string opened_list() const { return folder.file("opened.txt"); }

    // qvhost editor with the script; what it printed, both streams.
    std::string editor(const std::string& script, const std::string& png) const {
        const std::string script_file = folder.file("script.txt");
        write_file(script_file, script);
        const std::string env = "PATH=" + quoted(folder.file("bin")) +
                                ":\"$PATH\" XDG_CONFIG_HOME=" + quoted(folder.file("config")) +
                                " HOME=" + quoted(folder.path.string()) + " ";
        const std::string command = env + "timeout -s KILL 60 " + QV_QVHOST + " editor " + quoted(library()) +
                                    " --script " + quoted(script_file) + " --png " + quoted(png) + " 2>&1";
        std::string out;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }
    // What the stand-in opener was given, once the children it may have
    // had have ended.
    std::string opened(bool expected) const {
        for (int i = 0; expected && i < 250 && !fs::exists(opened_list()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return fs::exists(opened_list()) ? read_file(opened_list()) : std::string();
    }
};

// Every number after the mark, in order.
std::vector<double> numbers_after(const std::string& out, const std::string& mark) {
    std::vector<double> found;
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
        found.push_back(std::stod(out.substr(at + mark.size())));
    return found;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The knob's middle, the button's and the 1 kHz tone's peak (5 V).
constexpr const char* knob_drag = "drag 32 44 32 4 6\n";
constexpr const char* button_click = "click 87 44\n";
constexpr double tone_peak = 0.5;

} // namespace

TEST(EditorCommand, TheKnobSpringsBackAndTheButtonOpensTheNotesOnce) {
    command_rig rig("Command", QV_CORVALUNE_COMMAND);
    const std::string still = rig.folder.file("still.png"), after = rig.folder.file("after.png");
    std::string out = rig.editor("render 0.1\n", still);
    // The stored Gain of 1 (of 10) shows the knob at 0.2 through the halving.
    qv::gui::test::expect_golden(read_picture(still), "command_panel");
    std::vector<double> peaks = numbers_after(out, "channel 1 peak ");
    ASSERT_EQ(peaks.size(), 1u) << out;
    EXPECT_NEAR(peaks[0], 0.1 * tone_peak, 1e-3) << out;

    // Dragged up, the gain follows; let go, the knob is back at 0.2 and so
    // is the level.
    out = rig.editor(std::string(knob_drag) + "idle 2\nrender 0.1\nrender 0.1\n", after);
    const std::vector<double> automated = numbers_after(out, "automate 0 ");
    ASSERT_GE(automated.size(), 2u) << out;
    EXPECT_GT(automated[automated.size() - 2], 0.1) << "the drag raised the gain: " << out;
    EXPECT_NEAR(automated.back(), 0.1, 1e-6) << out;
    peaks = numbers_after(out, "channel 1 peak ");
    ASSERT_EQ(peaks.size(), 2u) << out;
    EXPECT_NEAR(peaks[1], 0.1 * tone_peak, 1e-3) << out;
    EXPECT_EQ(read_file(after), read_file(still)) << "the knob is back at 0.2";
    EXPECT_TRUE(rig.opened(false).empty()) << "the knob opens nothing";

    out = rig.editor(std::string(button_click) + "idle 5\n", after);
    EXPECT_EQ(rig.opened(true), fs::absolute(rig.notes()).lexically_normal().string() + "\n") << out;
}

TEST(EditorCommand, FromAnUntrustedDatBesideThePlayerItPlaysOpensNothingAndSaysSoOnce) {
    command_rig rig("Player", QV_PLAYER);
    const std::string patch = rig.folder.file("Player.dat");
    write_file(patch, qv::patch::build_patch(read_file(std::string(QV_SOURCE_DIR) +
                                                       "/tests/plugins/corvalune/command_patch.json"),
                                             std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune"));
    const std::string out = rig.editor(std::string(button_click) + button_click + "idle 5\nrender 0.1\n",
                                       rig.folder.file("player.png"));
    const std::vector<double> peaks = numbers_after(out, "channel 1 peak ");
    ASSERT_EQ(peaks.size(), 1u) << out;
    EXPECT_NEAR(peaks[0], 0.1 * tone_peak, 1e-3) << out;
    EXPECT_EQ(count_of(out, "qvpatch trust \"" + patch + "\""), 1u) << out;
    EXPECT_NE(out.find("System Command2"), std::string::npos) << out;
    EXPECT_TRUE(rig.opened(false).empty());
}
