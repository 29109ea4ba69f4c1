// "System Command2" in the panel-module kit with a recording launcher: one
// start of the opener per release, with the absolute path of the file (or
// its folder), the verbs without a program here, names made full in the
// module folder, missing files, patches that may not start programs, a
// patch being read, and the reaping of finished openers from idle calls.
// With a recording shell, as on a system that has one: one call per
// release with the verb, the absolute path and a maximised window.
#include "tests/panel_modules/gui_thread_modules_fixture.h"

#include "engine/patch_origin.h"
#include "framework/diagnostic_log.h"
#include "framework/message_box.h"
#include "panel_modules/ui_system_command.h"
#include "shell/app_file_dialog.h"
#include "tests/framework/recording_launcher.h"
#include "tests/framework/recording_system_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace panel_module_test;
namespace fs = std::filesystem;

namespace {

// Lays out real files in a temporary folder, adds one module to the rig and replaces its way of
// starting programs with a recorder. Names and verbs go in through the module's Filename and
// Command values, a true then a false on Trigger sets the action off, and the outcome is read from
// the recorded calls, captured log lines or captured message boxes. Permission and loading state
// sit in the shared doc, so a test changes them before the release they should affect. A derived
// fixture further down adds a recording shell, after which the launcher has to stay unused.
class SystemCommand : public gui_module_rig {
protected:
    void SetUp() override {
        gui_module_rig::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder,
        // and remove_all clears what a killed run with the same id left behind.
        folder = fs::temp_directory_path() / ("qv_system_command_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "docs");
        std::ofstream(folder / "notes.txt") << "n";
        std::ofstream(folder / "readme") << "r";
        std::ofstream(folder / "docs" / "manual.pdf") << "m";
        module_folder = CString((folder.string() + "/").c_str());
        // The module folder is spelled with backslashes while the expected paths come from
        // fs::path, so the change of separators is tested along the way.
        module_folder.Replace('/', '\\');
        doc.app.file_dialog = &files;
        doc.app.origin = &origin;
        doc.app.record_idle = true;
        origin.set_built_in();
        m = add_as<ui_system_command>("System Command2");
        ASSERT_NE(m, nullptr);
        m->UseLauncher(launcher);
        // With a null shell a release goes to the launcher.
        m->UseShell(nullptr);
    }
    void TearDown() override {
        gui_module_rig::TearDown();
        fs::remove_all(folder);
    }
    // A press and release of the trigger.
    void click() {
        m->Trigger().SetValue(true);
        m->Trigger().SetValue(false);
    }
    // Both values are set before the click because the release acts on them. Command is written
    // even for the default 0, so a verb from an earlier call does not carry over.
    void open(const char* name, short command = 0) {
        m->Filename().SetValue(name);
        m->Command().SetValue(command);
        click();
    }
    // Comparing the whole vector also fixes the argument count: the path is one argument, without
    // quoting.
    std::vector<std::string> opened(const fs::path& p) const { return {"xdg-open", p.string()}; }

    fs::path folder;
    CString module_folder;
    // Has to be declared after module_folder, since members are initialised in order of
    // declaration. The string is still empty at that point and gets its text in SetUp.
    app_file_dialog files{module_folder};
    patch_origin origin;
    qv::test::recording_launcher launcher;
    ui_system_command* m = nullptr;
};

TEST_F(SystemCommand, StartsTheOpenerOnceOnRelease) {
    ASSERT_EQ(m->GetPlugs().size(), 3u);
    // The leading comma makes entry 0 blank, so edit is 1, find is 3 and properties is 6. The
    // command numbers in the tables below follow from this.
    EXPECT_EQ(m->FindPlugByName("Command")->GetEnumList(), ",edit,explore,find,open,print,properties");
    m->Filename().SetValue("notes.txt");
    m->Trigger().SetValue(true);
    EXPECT_TRUE(launcher.calls.empty()) << "a press starts nothing";
    m->Trigger().SetValue(false);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].argv, opened(folder / "notes.txt"));
    EXPECT_EQ(launcher.calls[0].folder, "/");
}

// For explore (2) a file gives its parent, so docs\manual.pdf opens docs, while docs is a folder
// already and is opened itself. Find, print and properties start nothing and log one line with the
// name.
TEST_F(SystemCommand, VerbsChooseWhatOpens) {
    const struct {
        short command;
        const char* name;
        fs::path expected; // empty: nothing starts
    } rows[] = {
        {0, "notes.txt", "notes.txt"},
        {1, "notes.txt", "notes.txt"},
        {4, "docs\\manual.pdf", "docs/manual.pdf"},
        {2, "docs\\manual.pdf", "docs"},
        {2, "docs", "docs"},
        {3, "notes.txt", {}},
        {5, "notes.txt", {}},
        {6, "notes.txt", {}},
        {9, "notes.txt", "notes.txt"}, // no entry
    };
    for (const auto& r : rows) {
        launcher.calls.clear();
        qv::scoped_log_capture log;
        open(r.name, r.command);
        if (r.expected.empty()) {
            EXPECT_TRUE(launcher.calls.empty()) << "command " << r.command;
            ASSERT_EQ(log.count(), 1u) << "command " << r.command;
            EXPECT_NE(log.at(0).Find("notes.txt"), -1) << log.at(0).c_str();
        } else {
            ASSERT_EQ(launcher.calls.size(), 1u) << "command " << r.command;
            EXPECT_EQ(launcher.calls[0].argv, opened(folder / r.expected)) << "command " << r.command;
        }
    }
}

TEST_F(SystemCommand, NamesAreMadeFullInTheModuleFolder) {
    open("readme"); // no extension: that file, not "readme."
    open((folder / "docs" / "manual.pdf").string().c_str());
    // Arguments are compared as text, so the ".." must be folded away and not just passed on.
    open("docs\\..\\notes.txt");
    ASSERT_EQ(launcher.calls.size(), 3u);
    EXPECT_EQ(launcher.calls[0].argv, opened(folder / "readme"));
    EXPECT_EQ(launcher.calls[1].argv, opened(folder / "docs" / "manual.pdf"));
    EXPECT_EQ(launcher.calls[2].argv, opened(folder / "notes.txt"));

    for (const char* missing : {"gone.txt", "docs\\gone", ""}) {
        qv::scoped_log_capture log;
        open(missing);
        ASSERT_EQ(log.count(), 1u) << missing;
        // Looks for the last four characters, ".txt" or "gone", which keeps the check independent
        // of the separators in the message. The empty name has no such tail and must give "no
        // file".
        EXPECT_NE(log.at(0).Find(*missing ? CString(missing).Right(4) : CString("no file")), -1)
            << log.at(0).c_str();
    }
    EXPECT_EQ(launcher.calls.size(), 3u) << "a missing file starts nothing";
}

TEST_F(SystemCommand, AnUntrustedPatchOpensNothingAndSaysSoOnce) {
    origin.set_file("/home/u/song.dat", "ab12", false);
    qv::scoped_capture boxes;
    open("notes.txt");
    open("notes.txt");
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(boxes.sink.count(), 1u);
    const CString text = boxes.sink.at(0).text;
    EXPECT_NE(text.Find("\"/home/u/song.dat\""), -1) << text.c_str();
    EXPECT_NE(text.Find("qvpatch trust"), -1) << text.c_str();

    // Only the last argument differs from the refused call above: permission is looked up at the
    // release, so the earlier refusal does not stick.
    origin.set_file("/home/u/song.dat", "ab12", true);
    open("notes.txt");
    EXPECT_EQ(launcher.calls.size(), 1u) << "a trusted file may";

    // A null origin counts as no permission. The call count stays at the 1 from the release above.
    doc.app.origin = nullptr;
    qv::scoped_log_capture log;
    open("notes.txt");
    EXPECT_EQ(launcher.calls.size(), 1u) << "nobody said where the patch came from";
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(SystemCommand, AReleaseWhileAPatchIsReadStartsNothing) {
    m->Filename().SetValue("notes.txt");
    m->Trigger().SetValue(true);
    // The press came while doc.loaded was true, so the release is a real change from true to false
    // and the flag alone holds the start back.
    doc.loaded = false;
    m->Trigger().SetValue(false);
    doc.loaded = true;
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(SystemCommand, FinishedOpenersAreReapedFromIdleCalls) {
    open("notes.txt");
    open("notes.txt");
    ASSERT_EQ(m->RunningChildren(), 2u);
    // Two openers are running, but the module is registered for idle calls once.
    ASSERT_EQ(doc.app.idle_clients, std::vector<CDocOb*>{m});
    EXPECT_TRUE(m->OnIdle());
    launcher.ended = {1};
    EXPECT_TRUE(m->OnIdle());
    EXPECT_EQ(m->RunningChildren(), 1u);
    // Opener 1 is still listed although it was reaped before; the count must go from 1 to 0
    // regardless.
    launcher.ended = {1, 2};
    EXPECT_FALSE(m->OnIdle()) << "no more idle calls once all are reaped";
    EXPECT_EQ(m->RunningChildren(), 0u);

    // From here a start fails with this text: no child is counted, and the log line joins the
    // program's name to the reason.
    launcher.refuse = "No such file or directory";
    qv::scoped_log_capture log;
    open("notes.txt");
    EXPECT_EQ(m->RunningChildren(), 0u);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.at(0).Find("xdg-open: No such file"), -1) << log.at(0).c_str();
}

class SystemCommandThroughTheShell : public SystemCommand {
protected:
    void SetUp() override {
        SystemCommand::SetUp();
        // Must follow the base SetUp, which creates m and gives it a null shell.
        m->UseShell(&shell);
    }
    // The path is normalised, so docs/../notes.txt and notes.txt give the same expected text.
    std::string full(const fs::path& p) const {
        return qv::utf8_text(fs::absolute(folder / p).lexically_normal());
    }

    qv::test::recording_shell shell;
};

// Find, print and properties, which start nothing through the launcher, are passed on here under
// their own names. Find also keeps the file's path and does not turn to its folder.
TEST_F(SystemCommandThroughTheShell, EachReleaseHandsTheVerbAndTheFullPathToTheShell) {
    const struct {
        short command;
        const char* name;
        const char* verb;
        const char* path;
    } rows[] = {
        {0, "notes.txt", "", "notes.txt"},
        {1, "notes.txt", "edit", "notes.txt"},
        {2, "docs", "explore", "docs"},
        {3, "docs\\manual.pdf", "find", "docs/manual.pdf"},
        {4, "readme", "open", "readme"},
        {5, "notes.txt", "print", "notes.txt"},
        {6, "docs\\..\\notes.txt", "properties", "notes.txt"},
        {9, "notes.txt", "", "notes.txt"}, // no entry: the default action
    };
    for (const auto& r : rows) {
        shell.calls.clear();
        m->Filename().SetValue(r.name);
        m->Command().SetValue(r.command);
        m->Trigger().SetValue(true);
        EXPECT_TRUE(shell.calls.empty()) << "a press hands over nothing";
        m->Trigger().SetValue(false);
        ASSERT_EQ(shell.calls.size(), 1u) << "command " << r.command;
        EXPECT_EQ(shell.calls[0].verb, r.verb);
        EXPECT_EQ(shell.calls[0].path, full(r.path)) << "command " << r.command;
        EXPECT_EQ(shell.calls[0].show, 3) << "a maximised window";
    }
    EXPECT_TRUE(launcher.calls.empty()) << "no opener program beside the shell";
}

TEST_F(SystemCommandThroughTheShell, NothingReachesTheShellUntrustedMissingOrWhileAPatchIsRead) {
    origin.set_file("C:\\songs\\song.dat", "ab12", false);
    qv::scoped_capture boxes;
    open("notes.txt");
    open("notes.txt");
    EXPECT_TRUE(shell.calls.empty());
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_NE(boxes.sink.at(0).text.Find("the shell"), -1) << boxes.sink.at(0).text.c_str();

    // The patch is trusted from here on, so the names below fail because the files are missing and
    // not for want of permission.
    origin.set_file("C:\\songs\\song.dat", "ab12", true);
    for (const char* missing : {"gone.txt", ""}) {
        qv::scoped_log_capture log;
        open(missing);
        EXPECT_EQ(log.count(), 1u) << missing;
    }
    m->Filename().SetValue("notes.txt");
    m->Trigger().SetValue(true);
    doc.loaded = false;
    m->Trigger().SetValue(false);
    doc.loaded = true;
    EXPECT_TRUE(shell.calls.empty());

    // A refused call is still recorded, so one call and one log line with the shell's reason are
    // expected together.
    shell.refuse = "no program is associated";
    qv::scoped_log_capture log;
    open("notes.txt", 5);
    ASSERT_EQ(shell.calls.size(), 1u) << "a trusted patch's release";
    ASSERT_EQ(log.count(), 1u);
    EXPECT_NE(log.at(0).Find("no program is associated"), -1) << log.at(0).c_str();
}

} // namespace
