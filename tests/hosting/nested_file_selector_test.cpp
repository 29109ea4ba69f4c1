// A nested plug-in asks for a file (audioMasterOpenFileSelector): on the
// UI thread the owner's open dialog runs to its answer before the call
// returns, and the chosen path comes back as text at the plug-in's pointer
// (empty when nothing was chosen, or when the path would not fit whole);
// from any other thread nothing is chosen, at once. Through the document
// module, the application's dialog runs a stand-in chooser program.
#include "framework/gui/chooser_file_dialog.h"
#include "framework/process_launcher.h"
#include "shell/app_file_dialog.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(NestedFileSelector, ThePathChosenOnTheUiThreadComesBackWholeOrNotAtAll) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    const std::string longest = "/tmp/" + std::string(VST_Wrapper::file_selector_bytes - 6, 'n');
    const struct {
        std::string chosen, seen;
    } cases[] = {
        {"/tmp/My Samples/kick.wav", "/tmp/My Samples/kick.wav"},
        {longest, longest},   // with its zero, the 200 bytes
        {longest + "x", ""},  // a cut path would name another file
        {"", ""},             // cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        rig.host.chosen = c.chosen.c_str();
        char text[512];
        std::memset(text, 0x7f, sizeof text);
        EXPECT_EQ(rig.query(nested_query::choose_file, 0, text), 0);
        EXPECT_EQ(std::string(text), c.seen);
        EXPECT_EQ(text[c.seen.size() + 1], 0x7f) << "nothing past its zero";
    }
    // Each time an open dialog of every file, from nowhere in particular.
    EXPECT_EQ(rig.host.selector_requests, std::vector<std::string>(4, "1||"));
}

// Run under ThreadSanitizer too: the request crosses from the plug-in's
// own thread.
TEST(NestedFileSelectorThreads, FromAnyOtherThreadNothingIsChosenAndNoDialogAskedFor) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    rig.host.chosen = "/tmp/kick.wav";
    char text[64];
    std::memset(text, 0x7f, sizeof text);
    EXPECT_EQ(rig.query(nested_query::choose_file, 1, text), 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[1], 0x7f);
    // Nowhere to put a path: no dialog either.
    EXPECT_EQ(rig.query(nested_query::choose_file, 0, nullptr), 0);
    EXPECT_TRUE(rig.host.selector_requests.empty());
}

namespace {

// A chooser program standing in for zenity: it notes its arguments and
// prints what the test put in its answer file.
struct stand_in_chooser {
    stand_in_chooser() {
        fs::create_directories(folder);
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat \"$0.answer\"\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    ~stand_in_chooser() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void answer(const std::string& line) { std::ofstream(program.string() + ".answer") << line; }
    std::vector<std::string> arguments() const {
        std::ifstream in(program.string() + ".args");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    fs::path folder = fs::temp_directory_path() / ("qv_nested_chooser_" + std::to_string(::getpid()));
    fs::path program = folder / "zenity";
};

class NestedFileSelectorDialog : public qv::gui::test::gui_test {
protected:
    void TearDown() override {
        qv::gui::set_file_dialog_service(nullptr);
        gui_test::TearDown();
    }
};

} // namespace

TEST_F(NestedFileSelectorDialog, TheApplicationsDialogAnswersBeforeTheRequestReturns) {
    vst_document_rig rig;
    std::unique_ptr<Ctl_VST_Plugin> m = rig.made(nested_form("plain"));
    ASSERT_TRUE(m->IsPluginLoaded());
    CString module_folder = (rig.folder.path.string() + "/").c_str();
    module_folder.Replace('/', '\\'); // the document's form, as the application keeps it
    app_file_dialog files(module_folder);
    m->SetFileServices(&files);
    stand_in_chooser chooser;
    qv::gui::chooser_file_dialog dialog(qv::os_process_launcher(), [&](const std::string& p) {
        return p == "zenity" ? chooser.program.string() : std::string();
    });
    qv::gui::set_file_dialog_service(&dialog);

    const std::string outside = (chooser.folder / "My Samples" / "kick.wav").string();
    const std::string inside = (rig.folder.path / "README").string();
    const struct {
        std::string printed, seen;
    } cases[] = {
        {outside + "\n", outside},
        {inside + "\n", inside}, // made full again, no extension added
        {"", ""},                // cancelled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        chooser.answer(c.printed);
        char text[256];
        std::memset(text, 0x7f, sizeof text);
        EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::choose_file, 0, text, 0), 0);
        EXPECT_EQ(std::string(text), c.seen);
    }
    const std::vector<std::string> args = chooser.arguments();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "--file-selection");
    for (const std::string& a : args) {
        EXPECT_NE(a, "--save") << "an open dialog";
        EXPECT_EQ(a.rfind("--file-filter", 0), std::string::npos) << "of every file";
    }
}
