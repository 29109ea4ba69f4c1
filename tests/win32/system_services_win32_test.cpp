// The system's shell and sound player under Wine, through the modules that
// use them: "System Command2" hands a trusted patch's file to the shell,
// whose registered verb starts the shell probe with the file and the show
// command, once per release, and an untrusted patch's to nobody; "Play
// Wavefile" hands the finished recording to the system's sound call, whose
// output the run captures (QV_SOUND_CAPTURE names the file the system's
// default sound device writes, scripts/windows-build.sh sets it up).
#include "document/CUG.h"
#include "engine/ModuleRegistry.h"
#include "engine/patch_origin.h"
#include "framework/message_box.h"
#include "framework/utf8_path.h"
#include "modules/files/ug_wave_out.h"
#include "panel_modules/ui_system_command.h"
#include "shell/app_file_dialog.h"
#include "tests/document/plugs_fixture.h"
#include "tests/modules/files/wave_fixture.h"
#include "tests/modules/module_rig_fixture.h"
#include "tests/win32/probe_file_type.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string windows_form(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::vector<char> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A "System Command2" in a document whose patch comes from where origin
// says, naming files of a folder of its own.
struct system_command_rig {
    temp_folder folder{"system_command_win32"};
    CString module_folder;
    app_file_dialog files{module_folder};
    patch_origin origin;
    plug_test::test_doc doc;
    std::unique_ptr<plug_test::test_container> box;
    ui_system_command* m = nullptr;

    system_command_rig() {
        plug_test::register_test_types();
        module_folder = CString(windows_form(folder.path + "/").c_str());
        doc.app.file_dialog = &files;
        doc.app.origin = &origin;
        box = std::make_unique<plug_test::test_container>(plug_test::type("Plug Test Box"), &doc);
        m = dynamic_cast<ui_system_command*>(ModuleRegistry::Instance().CreateDocObject("System Command2"));
        if (!m) return;
        box->adopt(m);
        m->Setup(false);
    }
    void release(const char* name, short command) {
        m->Filename().SetValue(name);
        m->Command().SetValue(command);
        m->Trigger().SetValue(true);
        m->Trigger().SetValue(false);
    }
};

} // namespace

TEST(SystemServicesWin32, ATrustedReleaseOpensTheFileWithTheShellsVerbAnUntrustedNone) {
    system_command_rig rig;
    ASSERT_NE(rig.m, nullptr);
    qv::test::probe_file_type type(windows_form(QV_SHELL_PROBE),
                                   windows_form(rig.folder.path + "/starts.txt"));
    ASSERT_TRUE(type.registered());
    const std::string file = windows_form(rig.folder.path + "/take one.qvprobe");
    std::ofstream(qv::utf8_path(file)) << "x";

    // Each start waited for: the probes would race to the record.
    rig.origin.set_built_in();
    rig.release("take one.qvprobe", 0); // the default action
    ASSERT_EQ(type.starts(1, 30000).size(), 1u);
    rig.release("take one.qvprobe", 5); // "print"
    const std::vector<std::string> starts = type.starts(2, 30000);
    ASSERT_EQ(starts.size(), 2u);
    // SW_SHOWMAXIMIZED is 3.
    EXPECT_EQ(starts[0], "open|" + file + "|3");
    EXPECT_EQ(starts[1], "print|" + file + "|3");

    rig.origin.set_file("C:\\songs\\song.dat", "ab12", false);
    qv::scoped_capture boxes;
    rig.release("take one.qvprobe", 0);
    EXPECT_EQ(type.starts(3, 2000).size(), 2u) << "an untrusted patch's release starts nothing";
    EXPECT_EQ(boxes.sink.count(), 1u);
}

TEST(SystemServicesWin32, PlayWavefilePlaysTheFinishedFileThroughTheSystemsSoundCall) {
    const char* capture = std::getenv("QV_SOUND_CAPTURE");
    if (!capture || !*capture) GTEST_SKIP() << "QV_SOUND_CAPTURE names no capture of the sound device";
    fs::remove(qv::utf8_path(capture));
    temp_folder folder("play_wavefile");
    module_rig rig;
    rig.app.folder = folder.path;
    auto& rec = rig.add(new ug_wave_recorder);
    rig.set_value_text(rec, ug_wave_recorder::pn_file_name, "played");
    rig.set_value_text(rec, ug_wave_recorder::pn_play, "1");
    rig.constant(0.25f, rec, ug_wave_recorder::pn_left);
    rig.start();
    rig.run(4410);
    rec.close();
    const std::vector<char> written = read_all(qv::utf8_path(folder.path + "/played.wav"));
    ASSERT_EQ(written.size(), 44u + 8820u);
    const std::vector<char> data(written.begin() + 44, written.end());
    std::vector<char> played;
    for (int i = 0; i < 3000 && played.size() < data.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played = read_all(qv::utf8_path(capture));
    }
    EXPECT_EQ(played, data) << "the device got the file's samples";
}
