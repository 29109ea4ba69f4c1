// A module library a patch names is refused before the system's loader sees
// it unless it is a whole 64-bit library of this machine inside the module
// folder that nobody else may change. The marker library shows whether any
// of its code ran.
#include "engine/ModuleRegistry.h"
#include "framework/message_box.h"
#include "hosting/Module_Info_Plugin.h"
#include "test_paths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct road_folder {
    fs::path root = fs::temp_directory_path() / ("qv_road_" + std::to_string(::getpid()));
    fs::path modules = root / "modules";
    ModuleRegistry r;
    qv::scoped_capture boxes;

    road_folder() {
        fs::remove_all(root);
        fs::create_directories(modules);
        fs::permissions(root, fs::perms::owner_all);
        fs::permissions(modules, fs::perms::owner_all);
        r.SetLibraryFolder((modules.string() + "/").c_str());
        ModuleRegistry::SetExternalModuleFactory(&Module_Info_Plugin::Make);
    }
    ~road_folder() { fs::remove_all(root); }

    // The marker library at path, its first bytes replaced by head.
    void marker_at(const fs::path& path, const std::string& head = "") {
        fs::copy_file(QV_MARKER_MODULE, path);
        if (head.empty()) return;
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    static bool ran(const fs::path& path) { return fs::exists(path.string() + ".ran"); }
};

TEST(ModuleLibraryRoad, ForeignOrExposedLibrariesAreRefusedBeforeTheyAreLoaded) {
    road_folder f;
    fs::create_directories(f.modules / "open");
    fs::permissions(f.modules / "open", fs::perms::all);
    f.marker_at(f.root / "outside.qvm");
    fs::create_symlink(f.root / "outside.qvm", f.modules / "link.qvm");
    f.marker_at(f.modules / "open" / "exposed.qvm");
    f.marker_at(f.modules / "windows.qvm", "MZ");
    f.marker_at(f.modules / "narrow.qvm", std::string("\x7f" "ELF\x01", 5)); // 32-bit

    const struct {
        fs::path file;
        const char* why;
    } cases[] = {
        {f.modules / "windows.qvm", "a Windows library"},
        {f.modules / "narrow.qvm", "64-bit"},
        {f.modules / "open" / "exposed.qvm", "writable"},
        {f.modules / "link.qvm", "not inside the module folder"},
    };
    for (const auto& c : cases) {
        const size_t before = f.boxes.sink.count();
        f.r.LoadModuleFile("", c.file.filename().c_str(), c.file.c_str());
        ASSERT_EQ(f.boxes.sink.count(), before + 1) << c.file;
        const CString text = f.boxes.sink.last_text();
        EXPECT_EQ(text.Find("Can't load QVM Module("), 0) << text;
        EXPECT_GE(text.Find(c.why), 0) << text;
        EXPECT_GE(text.Find(c.file.c_str()), 0) << text;
        EXPECT_FALSE(road_folder::ran(c.file)) << c.file;
    }
    EXPECT_FALSE(road_folder::ran(f.root / "outside.qvm"));

    // The same library where it may lie runs.
    f.marker_at(f.modules / "marker.qvm");
    f.r.LoadModuleFile("", "marker.qvm", (f.modules / "marker.qvm").c_str());
    EXPECT_TRUE(road_folder::ran(f.modules / "marker.qvm")) << f.boxes.sink.last_text();
}

} // namespace
