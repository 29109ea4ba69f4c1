// A nested effect inside a sub-container. Built into its test plug-in it
// plays through the host tool. Read in this process (the same patch as a
// trusted file) while the plug-in plays, its library is replaced by a quieter build (a new file renamed over
// the old), the folder watcher started on the module folder notices, and the next idle call reloads it with
// the engine stopped and started again. The output follows the new build and the face shows when it was
// written.
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/shell/entry_player_fixture.h"
#include "tests/shell/shell_command_fixture.h"

#include "document/CContainer.h"
#include "engine/ModuleRegistry.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "framework/sha256.h"
#include "framework/trusted_patches.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "panel/CPaintObject.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/QvVst.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The trust list of the test's own configuration folder.
struct config_home {
    explicit config_home(const std::string& path) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old, had = true;
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~config_home() {
        if (had)
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string saved;
    bool had = false;
};

// The built-in patch of the nested-effect test plug-in: a tone through the
// test effect in the sub-container "Effects", the effect embedded so that
// it is written into the module folder.
std::string nested_effect_patch() {
    std::string text =
        read_file(std::string(QV_SOURCE_DIR) + "/tests/plugins/corvalune/nested_effect_patch.json.in");
    const std::string bytes = read_file(QV_TEST_EFFECT);
    const std::string placeholder = "@LIBRARY_HEX@";
    text.replace(text.find(placeholder), placeholder.size(),
                 hex_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return text;
}

Ctl_VST_Plugin* nested_effect(entry_player& p) {
    auto* fx = dynamic_cast<CContainer*>(p.module("Effects"));
    if (!fx) return nullptr;
    for (CDocOb* d : fx->GetChildren())
        if (auto* m = dynamic_cast<Ctl_VST_Plugin*>(d)) return m;
    return nullptr;
}

double rms_of_next(entry_player& p, int64_t frames) {
    const size_t from = p.left.size();
    p.play(frames);
    return qvhost::rms_level(
        std::vector<float>(p.left.begin() + static_cast<std::ptrdiff_t>(from), p.left.end()));
}

// Today at 9:05 local time.
fs::file_time_type five_past_nine_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&local)));
}

// Spins until the watcher has finished that many scans; false when it
// stopped scanning.
bool scans_reach(const FileWatcher& w, int count) {
    while (w.ScansFinished() < count) {
        if (!w.IsRunning()) return false;
        std::this_thread::yield();
    }
    return true;
}

class NestedFileUpdate : public qv::gui::test::gui_test {};

} // namespace

TEST(NestedEffectPlugin, ItsBuiltInPatchWritesTheEffectIntoTheModuleFolderAndPlaysThroughIt) {
    scratch_folder folder;
    const std::string plugin = folder.file("Nested.so");
    fs::copy_file(std::string(QV_BINARY_DIR) + "/tests/plugins/corvalune/qv_corvalune_nested_effect.so",
                  plugin);
    const std::string wav = folder.file("out.wav");
    const std::string said =
        run_command_line("HOME='" + folder.path.string() + "' XDG_CONFIG_HOME='" + folder.file("config") +
                         "' " + QV_QVHOST + " render '" + plugin + "' -o '" + wav + "' -s 0.2 -q");
    EXPECT_TRUE(fs::exists(folder.path / "Nested" / "qv_test_effect.so")) << said;
    ASSERT_TRUE(fs::exists(wav)) << said;
    EXPECT_GT(qvhost::rms_level(qvhost::read_wav(wav).channels.at(0)), 0.01) << said;
}

TEST_F(NestedFileUpdate, AReplacedLibraryIsReloadedAtTheNextIdleCallAndPlaysAtItsOwnLevel) {
    scratch_folder home;
    config_home config(home.file("config"));
    const std::string description = nested_effect_patch();
    const std::vector<uint8_t> patch = qv::patch::build_patch(description);
    ASSERT_TRUE(qv::trust_patch(qv::sha256::hex_of(patch.data(), patch.size()), nullptr));

    // Nested libraries load from the registry's folder, which in a plug-in
    // is its module folder; this process is not the plug-in.
    struct folder_reset {
        ~folder_reset() {
            ModuleRegistry::Instance().RemoveFilesByExtension(".so");
            ModuleRegistry::Instance().SetLibraryFolder(CString());
        }
    } reset;
    entry_player p("Nest", description, [](const patch_library& lib) {
        ModuleRegistry::Instance().SetLibraryFolder(
            (fs::path(lib.path).replace_extension("").string() + "/").c_str());
    });
    Ctl_VST_Plugin* m = nested_effect(p);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->IsPluginLoaded()) << p.boxes.sink.last_text();
    CCorvaluneAppVST& app = p.effect()->GetApp();
    ASSERT_TRUE(app.IsEngineRunning());
    const double before = rms_of_next(p, 4410);
    ASSERT_GT(before, 0.01);

    const fs::path folder = fs::path(p.lib.path).replace_extension("");
    const fs::path library = folder / "qv_test_effect.so";
    ASSERT_TRUE(fs::exists(library));
    FileWatcher& watcher = app.GetFileWatcher();
    watcher.SetTiming(1, 0);
    watcher.Start((folder.string() + "/").c_str());
    ASSERT_TRUE(scans_reach(watcher, 1));

    const fs::path next = folder / "qv_test_effect.so.new";
    fs::copy_file(fs::path(QV_TEST_EFFECT).parent_path() / "quiet" / "qv_test_effect.so", next);
    fs::permissions(next, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::last_write_time(next, five_past_nine_today());
    fs::rename(next, library);
    // A scan that began before the rename may have missed it; the one after
    // it cannot.
    ASSERT_TRUE(scans_reach(watcher, watcher.ScansFinished() + 2));
    p.idle();
    watcher.Stop();

    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetDisplayHour(), 9);
    EXPECT_EQ(m->GetDisplayMinute(), 5);
    EXPECT_TRUE(app.IsEngineRunning());
    const double after = rms_of_next(p, 4410);
    EXPECT_NEAR(after / before, 0.25, 0.01);
    qv::gui::test::expect_golden(paint_vst_plugin_face(*m), "vst_plugin_created");
}
