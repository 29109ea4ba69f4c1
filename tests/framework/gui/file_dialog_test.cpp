/*
 * These tests check how a file request gets its answer, first from a scripted dialog, then from an
 * external chooser program. In each case browse returns before the callback runs, and the answer
 * arrives later, when the test pumps or advances the clock. answer_log records the callback, and
 * piped_launcher feeds chooser output through a pipe without starting a process. The last test
 * runs a real shell script instead.
 */
#include "framework/gui/chooser_file_dialog.h"
#include "framework/gui/scripted_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "framework/process_launcher.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

using qv::gui::test::gui_test;

namespace {

// count tells a missing answer from a repeated one, which chosen and path alone could not show.
struct answer_log {
    int count = 0;
    bool chosen = false;
    CString path;
    // The callback holds a pointer to this log, so the log must outlive the pending request.
    qv::gui::file_dialog_answer take() {
        return [this](bool c, const CString& p) {
            ++count;
            chosen = c;
            path = p;
        };
    }
};

// Hands the chooser's output over through a real pipe, without a process.
class piped_launcher : public qv::process_launcher {
public:
    std::string output;
    std::vector<std::string> argv;
    bool refuse = false;
    int64_t start(const std::vector<std::string>&, const std::string&, std::string& error) override {
        error = "unused";
        return 0;
    }
    // Stores the arguments for the test to inspect, then hands over the read end of a pipe already
    // filled with output. The text is written before anyone reads, so it must fit the pipe's
    // buffer or the write would block.
    int64_t start_reading(const std::vector<std::string>& a, const std::string&, int& out,
                          std::string& error) override {
        argv = a;
        if (refuse) {
            error = "No such file or directory";
            return 0;
        }
        int fds[2];
        if (pipe(fds) != 0) return 0;
        (void)!write(fds[1], output.data(), output.size());
        // With the write end closed, the reader meets end of file right after the output.
        close(fds[1]);
        out = fds[0];
        return 77;
    }
    bool has_ended(int64_t) override { return true; }
};

} // namespace

TEST_F(gui_test, AScriptedDialogAnswersFromThePump) {
    qv::gui::scoped_file_dialog scripted;
    // One answer is scripted for two requests, so the second shows what happens when the script is
    // used up.
    scripted.dialog.choose("/banks/strings.fxb");
    answer_log a, b;
    qv::gui::browse_for_file(qv::gui::request_for_kind(true, "fxb", "old.fxb"), a.take());
    qv::gui::browse_for_file(qv::gui::request_for_kind(false, "", ""), b.take());
    EXPECT_EQ(a.count, 0); // never inside the request
    qv::gui::pump();
    EXPECT_EQ(a.count, 1);
    EXPECT_TRUE(a.chosen);
    EXPECT_EQ(a.path, "/banks/strings.fxb");
    EXPECT_EQ(b.count, 1);
    EXPECT_FALSE(b.chosen); // the script ran out: cancelled
    ASSERT_EQ(scripted.dialog.requests().size(), 2u);
    const auto& r = scripted.dialog.requests()[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.start, "old.fxb");
    ASSERT_EQ(r.patterns.size(), 1u);
    EXPECT_EQ(r.patterns[0], "*.fxb");
    EXPECT_TRUE(scripted.dialog.requests()[1].patterns.empty());
    // A further pump must not deliver the same answer again.
    qv::gui::pump();
    EXPECT_EQ(a.count, 1);
}

TEST_F(gui_test, WithoutAChooserTheRequestEndsCancelledWithOneMessage) {
    piped_launcher launcher;
    // The lookup finds no program under any name, so the launcher is never reached and its argv
    // stays empty.
    qv::gui::chooser_file_dialog none(launcher, [](const std::string&) { return std::string(); });
    qv::scoped_capture boxes;
    answer_log a;
    none.browse(qv::gui::request_for_kind(true, "fxp", ""), a.take());
    qv::gui::pump();
    EXPECT_EQ(a.count, 1);
    EXPECT_FALSE(a.chosen);
    EXPECT_TRUE(a.path.IsEmpty());
    EXPECT_EQ(boxes.sink.count(), 1u);
    EXPECT_TRUE(launcher.argv.empty());

    // A chooser that cannot start ends the same way, with the reason.
    launcher.refuse = true;
    // Now every name resolves, so the failure comes from the launcher. The same log and message
    // sink carry on, hence the counts of two below.
    qv::gui::chooser_file_dialog broken(launcher, [](const std::string& p) { return "/usr/bin/" + p; });
    broken.browse(qv::gui::request_for_kind(true, "fxp", ""), a.take());
    qv::gui::pump();
    EXPECT_EQ(a.count, 2);
    EXPECT_FALSE(a.chosen);
    EXPECT_EQ(boxes.sink.count(), 2u);
    EXPECT_NE(boxes.sink.last_text().Find("No such file"), -1);
}

TEST_F(gui_test, TheChoosersAnswerIsReadInThePump) {
    piped_launcher launcher;
    // The final newline ends the chooser's line and is not part of the path; the space inside must
    // survive.
    launcher.output = "/home/me/My Banks/pads.fxb\n";
    qv::gui::chooser_file_dialog dlg(launcher, [](const std::string& p) {
        return p == "kdialog" ? std::string("/usr/bin/kdialog") : std::string();
    });
    answer_log a;
    dlg.browse(qv::gui::request_for_kind(false, "fxb", "-pads.fxb"), a.take());
    // The name starts with a dash, so it is passed as "./-pads.fxb" to keep the chooser from
    // taking it for an option.
    EXPECT_EQ(launcher.argv, (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Save As", "--getsavefilename",
                                                       "./-pads.fxb", "*.fxb|FXB files"}));
    EXPECT_EQ(a.count, 0);
    hl->advance(50);
    EXPECT_EQ(a.count, 1);
    EXPECT_TRUE(a.chosen);
    EXPECT_EQ(a.path, "/home/me/My Banks/pads.fxb");
    // Called directly, because the lookup above only ever finds kdialog.
    EXPECT_EQ(qv::gui::chooser_file_dialog::zenity_arguments("z", qv::gui::request_for_kind(true, "wav", "a.wav")),
              (std::vector<std::string>{"z", "--file-selection", "--title=Open", "--filename=a.wav",
                                        "--file-filter=WAV files | *.wav", "--file-filter=All files | *"}));
}

TEST_F(gui_test, ARealChooserProgramAnswersThroughItsOutput) {
    // A stand-in chooser: a script that prints a path, as the real ones do.
    auto folder = std::filesystem::temp_directory_path() / ("qv_chooser_" + std::to_string(getpid()));
    // The process id in the folder's name keeps test runs at the same time apart.
    std::filesystem::create_directories(folder);
    auto script = folder / "zenity";
    {
        // The inner scope closes the script before it is run: the text is flushed, and Linux will
        // not execute a file still open for writing.
        std::ofstream f(script);
        f << "#!/bin/sh\necho /tmp/chosen.fxp\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    qv::gui::chooser_file_dialog dlg(qv::os_process_launcher(), [&](const std::string& p) {
        return p == "zenity" ? script.string() : std::string();
    });
    answer_log a;
    dlg.browse(qv::gui::request_for_kind(true, "fxp", ""), a.take());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60); // a loaded machine
    // advance moves the headless clock so the output is polled, while the sleep gives the real
    // process real time to run.
    while (a.count == 0 && std::chrono::steady_clock::now() < deadline) {
        hl->advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.path, "/tmp/chosen.fxp");
    std::filesystem::remove_all(folder);
}
