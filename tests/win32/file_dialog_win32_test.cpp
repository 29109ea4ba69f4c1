// The system's own file dialogs under Wine, for an editor in a host's
// window: the application's open and save dialogs, the folder chooser and
// a nested plug-in's request each show the system's dialog, owned by the
// host's window (disabled while it shows) with the title, file types, start
// folder and name they were asked for; the name typed comes back as the
// path, in UTF-8, names outside the code page too, and a cancel chooses
// nothing. The process's working folder stays where it was. Under Wine
// without a window manager each dialog takes some 2 s to end: its hiding
// waits for a manager that never comes (win32_host_fixture.h).
#include "framework/gui/CWnd.h"
#include "framework/gui/win32/editor_session.h"
#include "framework/gui/window_manager.h"
#include "framework/utf8_path.h"
#include "shell/DirDialog.h"
#include "shell/app_file_dialog.h"
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/modules/files/wave_fixture.h"
#include "tests/win32/file_dialog_driver.h"
#include "tests/win32/win32_host_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace qv::gui;
using qv::gui::test::file_dialog_driver;
using qv::gui::test::shown_file_dialog;
using qv::gui::test::win32_host;

namespace {

std::string windows_form(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// An editor's window in a host's, with the keys; a folder of files with
// names outside the code page, and a module folder elsewhere.
class FileDialogWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        if (started()) stop();
        parent = host.make_window(60, 40, 400, 300);
        ASSERT_TRUE(session.open(parent));
        ASSERT_TRUE(editor.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 200), native_window(parent), 0));
        editor.SetFocus();
        settle();
        place = windows_form(scratch.path) + "\\Ήχοι 音";
        fs::create_directories(qv::utf8_path(place));
        fs::create_directories(qv::utf8_path(scratch.path + "/modules"));
        for (const char* name : {"κρουστά.fxb", "skin.png"}) std::ofstream(qv::utf8_path(place + "\\" + name)) << "x";
        module_folder = CString((windows_form(scratch.path) + "\\modules\\").c_str());
        working = fs::current_path();
    }
    void TearDown() override {
        EXPECT_EQ(fs::current_path(), working) << "the working folder stays";
        editor.DestroyWindow();
        session.close();
        if (started()) stop();
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            host.pump();
            pump();
        }
    }
    // A request's answer, from the pumps of a host's loop.
    void wait_for(const bool& answered) {
        for (int i = 0; i < 30000 && !answered; ++i) {
            host.pump();
            pump();
        }
    }
    // What every dialog here shows: owned by the host's window, which it
    // disables until it is answered, and opening in the folder of files.
    void expect_modal_in_place(const shown_file_dialog& seen) {
        ASSERT_TRUE(seen.found) << "no dialog showed";
        EXPECT_EQ(seen.owner, parent) << "owned by the host's window";
        EXPECT_FALSE(seen.owner_enabled) << "which is disabled while it shows";
        EXPECT_TRUE(qv::gui::test::window_enabled(parent)) << "and enabled again after";
        std::error_code ec;
        EXPECT_TRUE(fs::equivalent(qv::utf8_path(seen.folder), qv::utf8_path(place), ec)) << seen.folder;
    }

    win32_host host;
    editor_session session;
    CWnd editor;
    uintptr_t parent = 0;
    temp_folder scratch{"file_dialogs"};
    std::string place;
    CString module_folder;
    fs::path working;
};

} // namespace

TEST_F(FileDialogWin32, TheOpenAndSaveDialogsShowTheRequestAndAnswerTheNameTyped) {
    app_file_dialog files(module_folder);
    const struct {
        bool reading, from_pump;
        const char* kind;
        std::string start, typed, chosen;
        const char* title;
        std::string offered, patterns;
    } cases[] = {
        {true, false, "fxb", place + "\\old.fxb", "κρουστά.fxb", place + "\\κρουστά.fxb", "Open", "old.fxb", "*.fxb"},
        // The kind's extension added to a name without one.
        {false, true, "fxp", place + "\\", "νέο", place + "\\νέο.fxp", "Save As", "", "*.fxp"},
        {true, true, "bmp", place + "\\", "skin.png", place + "\\skin.png", "Open", "", "*.bmp,*.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const CString description = files.request_for(c.reading, c.kind, c.start.c_str()).filter_name;
        file_dialog_driver user(c.typed);
        bool answered = false, chosen = false;
        CString path;
        if (c.from_pump) {
            files.BrowseForFile(c.reading, c.kind, c.start.c_str(), [&](bool ok, const CString& p) {
                answered = true;
                chosen = ok;
                path = p;
            });
            EXPECT_FALSE(answered) << "a request returns at once";
            wait_for(answered);
        } else {
            chosen = files.ChooseFile(c.reading, c.kind, c.start.c_str(), path);
            answered = true;
        }
        const shown_file_dialog& seen = user.seen();
        expect_modal_in_place(seen);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.offered, c.offered);
        EXPECT_EQ(seen.filters,
                  (std::vector<std::string>{description.str() + " (" + c.patterns + ")", "All Files (*.*)"}));
        EXPECT_TRUE(seen.gone_after_ok);
        ASSERT_TRUE(answered);
        EXPECT_TRUE(chosen);
        EXPECT_EQ(path.str(), c.chosen);
    }
}

TEST_F(FileDialogWin32, TheFolderChooserTakesAnyNameAndAnswersItsFolder) {
    DirDialog chooser(&editor, "Choose a folder", CString((place + "\\").c_str()));
    file_dialog_driver user("no such file");
    bool answered = false, chosen = false;
    CString folder;
    chooser.browse([&](bool ok, const CString& f) {
        answered = true;
        chosen = ok;
        folder = f;
    });
    wait_for(answered);
    const shown_file_dialog& seen = user.seen();
    expect_modal_in_place(seen);
    EXPECT_EQ(seen.title, "Choose a folder");
    EXPECT_EQ(seen.filters, std::vector<std::string>{"All Files (*.*)"});
    EXPECT_TRUE(seen.gone_after_ok) << "a name that does not exist is taken";
    ASSERT_TRUE(answered);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder.str(), place + "\\");
}

TEST_F(FileDialogWin32, ACancelledDialogChoosesNothing) {
    app_file_dialog files(module_folder);
    file_dialog_driver user("");
    bool answered = false, chosen = true;
    CString path = "left";
    files.BrowseForFile(false, "fxb", (place + "\\").c_str(), [&](bool ok, const CString& p) {
        answered = true;
        chosen = ok;
        path = p;
    });
    wait_for(answered);
    expect_modal_in_place(user.seen());
    ASSERT_TRUE(answered);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(FileDialogWin32, ANestedPlugInsRequestGetsThePathChosenBeforeItReturns) {
    vst_document_rig rig;
    std::unique_ptr<Ctl_VST_Plugin> m = rig.made(nested_form("editor"));
    ASSERT_TRUE(m->IsPluginLoaded());
    CString nested_folder = (rig.folder.path.string() + "/").c_str();
    nested_folder.Replace('/', '\\');
    app_file_dialog files(nested_folder);
    m->SetFileServices(&files);
    const std::string wanted = place + "\\κρουστά.fxb";
    file_dialog_driver user(wanted);
    char text[256];
    std::memset(text, 0x7f, sizeof text);
    EXPECT_EQ(m->GetWrapper().VendorSpecific(nested_query::choose_file, 0, text, 0), 0);
    const shown_file_dialog& seen = user.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, parent);
    EXPECT_FALSE(seen.owner_enabled);
    EXPECT_EQ(seen.title, "Open");
    EXPECT_EQ(seen.filters, std::vector<std::string>{"All Files (*.*)"}) << "of every file";
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(qv::utf8_path(seen.folder), rig.folder.path, ec)) << "from the module folder";
    EXPECT_EQ(std::string(text), wanted);
}
