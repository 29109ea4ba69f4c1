// Where a patch comes from decides whether it may run code. A patch file
// beside the patch player, holding an embedded module library and an
// "OS Command" whose stored trigger fires at once, runs neither until the
// user trusts the file's bytes; the same patch built into the library runs
// both. Played through the host tool, as a host would.
#include "tests/shell/shell_command_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string hex_of_file(const std::string& path) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : read_file(path)) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// The description of tests/plugins/corvalune/code_patch.json.in with the
// marker library in it.
std::string code_patch_description() {
    std::string text = read_file(std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/code_patch.json.in");
    const std::string placeholder = "@LIBRARY_HEX@";
    text.replace(text.find(placeholder), placeholder.size(), hex_of_file(QV_MARKER_MODULE));
    return text;
}

bool eventually_exists(const fs::path& p) {
    // Up to a minute: a loaded machine may be slow to start the command.
    for (int i = 0; i < 3000 && !fs::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(p);
}

// A library in a folder of its own with a user configuration folder there:
// plays half a second through the host tool.
struct code_rig {
    scratch_folder folder;
    std::string name;
    std::string env;

    explicit code_rig(const std::string& library_name) : name(library_name) {
        env = "XDG_CONFIG_HOME=" + shell_quoted(folder.file("config")) +
              " HOME=" + shell_quoted(folder.path.string()) + " ";
    }
    std::string library() const { return folder.file(name + ".so"); }
    std::string play() const {
        return run_command_line(env + QV_QVHOST + " render " + shell_quoted(library()) + " -o " +
                                shell_quoted(folder.file("out.wav")) + " -s 0.5 -q");
    }
    fs::path command_mark() const { return folder.path / "os_command_ran"; }
    fs::path library_mark() const { return folder.path / name / "marker.qvm.ran"; }
};

} // namespace

TEST(PatchTrust, APatchFileRunsNoCodeUntilItsBytesAreTrusted) {
    code_rig rig("Player");
    fs::copy_file(QV_PLAYER, rig.library());
    const std::string patch = rig.folder.file("Player.dat");
    write_file(patch, qv::patch::build_patch(code_patch_description()));

    const std::string refused = rig.play();
    EXPECT_FALSE(fs::exists(rig.folder.path / "Player" / "marker.qvm")) << "not even written out";
    EXPECT_FALSE(fs::exists(rig.library_mark()));
    // The host tool has closed the plug-in: a command it started would
    // have been started by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(rig.command_mark()));
    // One message for the library, one for the command, each naming the
    // patch and how to trust it.
    for (const char* what : {"module libraries (marker.qvm)", "\"OS Command\""}) {
        EXPECT_NE(refused.find(what), std::string::npos) << refused;
    }
    size_t mentions = 0;
    for (size_t at = refused.find("qvpatch trust \"" + patch + "\""); at != std::string::npos;
         at = refused.find("qvpatch trust \"" + patch + "\"", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 2u) << refused;

    const std::string told = run_command_line(rig.env + QV_QVPATCH + " trust " + shell_quoted(patch));
    EXPECT_NE(told.find("trusted"), std::string::npos) << told;
    const std::string allowed = rig.play();
    EXPECT_TRUE(fs::exists(rig.library_mark())) << allowed;
    EXPECT_TRUE(eventually_exists(rig.command_mark())) << allowed;
    EXPECT_NE(allowed.find("OS Command: starting \"touch os_command_ran\""), std::string::npos) << allowed;
    EXPECT_EQ(allowed.find("qvpatch trust"), std::string::npos) << allowed;

    // A changed file is another patch: trusted no more.
    fs::remove(rig.command_mark());
    fs::remove(rig.library_mark());
    write_file(patch, read_file(patch) + std::string(1, '\0'));
    EXPECT_NE(rig.play().find("qvpatch trust"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(rig.command_mark()));
    EXPECT_FALSE(fs::exists(rig.library_mark()));
}

TEST(PatchTrust, APatchBuiltIntoTheLibraryRunsItsCode) {
    code_rig rig("Code");
    fs::copy_file(QV_CORVALUNE_CODE, rig.library());
    const std::string played = rig.play();
    EXPECT_TRUE(fs::exists(rig.library_mark())) << played;
    EXPECT_TRUE(eventually_exists(rig.command_mark())) << played;
    EXPECT_EQ(played.find("qvpatch trust"), std::string::npos) << played;
}

TEST(PatchTrust, APatchFileWritesNoNativeLibraryUntilTrusted) {
    code_rig rig("Player");
    fs::copy_file(QV_PLAYER, rig.library());
    // A plug-in library by name, and one hidden under another name.
    std::string text = code_patch_description();
    const std::string marker = "\"name\": \"marker.qvm\", \"data\": \"";
    const size_t at = text.find(marker);
    const size_t end = text.find('"', at + marker.size());
    text.replace(
        at, end + 1 - at,
        "\"name\": \"nested.so\", \"data\": \"" +
            hex_of_file(std::string(QV_NESTED_PLUGINS) + "/qv_nested_plain.so") +
            "\"}, {\"class\": \"imbedded_file\", \"name\": \"notes.txt\", \"data\": \"7f454c4602\"}, "
            "{\"class\": \"imbedded_file\", \"name\": \"readme.txt\", \"data\": \"4d5a90\"");
    const std::string patch = rig.folder.file("Player.dat");
    write_file(patch, qv::patch::build_patch(text));

    const std::string refused = rig.play();
    for (const char* name : {"nested.so", "notes.txt", "readme.txt"})
        EXPECT_FALSE(fs::exists(rig.folder.path / "Player" / name)) << name;
    EXPECT_NE(refused.find("module libraries (nested.so, notes.txt, readme.txt)"), std::string::npos)
        << refused;

    run_command_line(rig.env + QV_QVPATCH + " trust " + shell_quoted(patch));
    const std::string allowed = rig.play();
    EXPECT_TRUE(fs::exists(rig.folder.path / "Player" / "nested.so")) << allowed;
    EXPECT_EQ(allowed.find("qvpatch trust"), std::string::npos) << allowed;
}
