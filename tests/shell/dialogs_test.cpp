// The shell's dialogs on the headless display: the about box (none for an
// empty text, one per request, each with its own copy of the text, closed
// by "OK" or with its owner), the pattern-copy dialog (its proposal, the
// range check, copies that leave it open, and a sequencer that goes) and the
// folder chooser's answers.
#include "tests/framework/gui/gui_fixture.h"

#include "engine/Notifier.h"
#include "framework/gui/CEdit.h"
#include "framework/gui/chooser_file_dialog.h"
#include "framework/gui/scripted_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "panel/panel_shell_hooks.h"
#include "panel/pattern_copy_target.h"
#include "shell/DirDialog.h"
#include "shell/dlg_pattern_copy.h"
#include "shell/dlg_vst_about.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using qv::gui::test::gui_test;

namespace {

// Counts only handles that still map to a CWnd and are visible. Popups with an owner count as well
// as the owner itself, so the tests can tell a dialog has opened or closed by the change in this
// number.
int visible_roots() {
    int n = 0;
    for (HWND h : qv::gui::root_windows())
        if (CWnd* w = CWnd::FromHandle(h); w && w->IsWindowVisible()) ++n;
    return n;
}

// A missing item gives an empty text, so a comparison with the expected text fails instead of the
// test crashing on a null window.
CString text_of(CWnd* dialog, int id) {
    CString t;
    if (CWnd* item = dialog->GetDlgItem(id)) item->GetWindowText(t);
    return t;
}

// Clicks a dialog's item in its middle.
void click_item(qv::gui::headless_backend* hl, CWnd* dialog, int id) {
    // Unlike text_of, this needs the item to exist: a wrong id dereferences null here.
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    hl->click(r.CenterPoint());
}

struct sequencer : pattern_copy_target, Notifier2 {
    int pattern = 5;
    std::vector<std::string> copies;
    int GetCurrentPattern() override { return pattern; }
    void CopyPattern(int source, int first, int last) override {
        copies.push_back(std::to_string(source) + " to " + std::to_string(first) + ".." + std::to_string(last));
    }
    // The target is its own notifier, so destroying it also ends the notifier the dialog listens
    // to. The test of a sequencer that goes depends on this.
    Notifier* GetCopyTargetNotifier() override { return this; }
};

} // namespace

TEST_F(gui_test, TheAboutBoxShowsItsOwnCopyOfTheTextAndClosesWithOKOrItsOwner) {
    EXPECT_EQ(dlg_vst_about::open("", nullptr), nullptr);
    EXPECT_EQ(visible_roots(), 0) << "an empty text opens nothing";

    CWnd owner;
    // The rectangle's centre is (400, 300), the point the box's position is checked against below.
    // The owner is visible, so it counts as a root window too.
    ASSERT_TRUE(owner.CreateEx(0, "", "", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 500), static_cast<CWnd*>(nullptr), 0));
    CString text = "Organ 1.0\r\nby someone";
    dlg_vst_about* first = dlg_vst_about::open(text, &owner);
    ASSERT_NE(first, nullptr);
    // Changed while the first box is open: a box that only referred to the caller's string would
    // now show the new text.
    text = "changed since";
    dlg_vst_about* second = dlg_vst_about::open("second", &owner);
    ASSERT_NE(second, nullptr);
    // The owner and the two boxes.
    EXPECT_EQ(visible_roots(), 3);
    EXPECT_EQ(text_of(first, dlg_vst_about::text_id), "Organ 1.0\r\nby someone");
    EXPECT_EQ(text_of(second, dlg_vst_about::text_id), "second");
    EXPECT_EQ(text_of(first, qv::IDOK), "OK");
    EXPECT_TRUE(first->GetDlgItem(dlg_vst_about::text_id)->GetStyle() & ES_READONLY);
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::snapshot(first->GetSafeHwnd()), "about_box");
    CRect box;
    first->GetWindowRect(&box);
    // The distances in x and y are added and may come to 2 pixels together, which leaves room for
    // rounding when odd sizes are halved.
    EXPECT_LE(std::abs(box.CenterPoint().x - 400) + std::abs(box.CenterPoint().y - 300), 2) << "over its owner";

    // Only the second box is closed by its button. The first has to stay open so that destroying
    // the owner has something to take with it.
    click_item(hl, second, qv::IDOK);
    EXPECT_EQ(visible_roots(), 2) << "OK closed the second";
    owner.DestroyWindow();
    EXPECT_EQ(visible_roots(), 0) << "the first went with its owner";
}

TEST_F(gui_test, ThePatternCopyDialogProposesTheNextPatternAndRefusesTargetsAbove32) {
    // Catches the message boxes, so the refusal's text can be read and no box waits for an answer.
    qv::scoped_capture boxes;
    sequencer seq;
    dlg_pattern_copy* d = dlg_pattern_copy::open(&seq, nullptr);
    ASSERT_NE(d, nullptr) << "the opener returns at once";
    // The sequencer's current pattern, 5, is the source, and the target range starts as the single
    // pattern after it, 6 to 6.
    EXPECT_EQ(d->GetSource(), 5);
    EXPECT_EQ(text_of(d, dlg_pattern_copy::source_id), "5");
    EXPECT_EQ(text_of(d, dlg_pattern_copy::first_id), "6");
    EXPECT_EQ(text_of(d, dlg_pattern_copy::last_id), "6");
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::snapshot(d->GetSafeHwnd()), "pattern_copy");

    // 33 is the first number past the allowed range. The source and first fields keep their valid
    // proposals, so the refusal can only concern the last field, and the focus is expected there.
    d->SetDlgItemText(dlg_pattern_copy::last_id, "33");
    click_item(hl, d, dlg_pattern_copy::copy_id);
    EXPECT_TRUE(seq.copies.empty()) << "nothing copied";
    EXPECT_EQ(boxes.sink.last_text(), "Please enter an integer between 0 and 32.");
    EXPECT_EQ(CWnd::GetFocus(), d->GetDlgItem(dlg_pattern_copy::last_id));

    // Only the last field is corrected. The copy recorded as "5 to 6..8" therefore also shows that
    // the refused attempt left the source and first fields as they were.
    d->SetDlgItemText(dlg_pattern_copy::last_id, "8");
    click_item(hl, d, dlg_pattern_copy::copy_id);
    // Both ends of the range, 0 and 32, must be accepted, and an equal first and last copies to
    // one pattern.
    d->SetDlgItemText(dlg_pattern_copy::source_id, "0");
    d->SetDlgItemText(dlg_pattern_copy::first_id, "32");
    d->SetDlgItemText(dlg_pattern_copy::last_id, "32");
    click_item(hl, d, dlg_pattern_copy::copy_id);
    EXPECT_EQ(seq.copies, (std::vector<std::string>{"5 to 6..8", "0 to 32..32"}));
    EXPECT_EQ(visible_roots(), 1) << "it stays open after copying";
    EXPECT_EQ(text_of(d, dlg_pattern_copy::copy_id), "Copy ->");

    click_item(hl, d, qv::IDOK);
    EXPECT_EQ(visible_roots(), 0) << "Close closed it";
    // The sequencer outlives the dialog here, so the dialog must have taken itself off the
    // listeners; otherwise a later notification would reach a destroyed window.
    EXPECT_EQ(seq.ListenerCount(), 0);
}

TEST_F(gui_test, APatternCopyDialogClosesWhenItsSequencerGoesAndOpensThroughThePanelsHook) {
    // The hooks are shared by the whole process, so the old ones are kept and put back. The checks
    // in between are EXPECTs, which don't leave the test early, so the last line is reached even
    // when one fails.
    const panel_shell_hooks previous = current_panel_shell_hooks();
    panel_shell_hooks hooks = previous;
    hooks.open_pattern_copy = &open_pattern_copy_dialog;
    set_panel_shell_hooks(hooks);
    {
        // The inner block ends the sequencer's life while its dialog is still open.
        sequencer seq;
        panel_open_pattern_copy(&seq, nullptr);
        EXPECT_EQ(visible_roots(), 1);
    }
    EXPECT_EQ(visible_roots(), 0);
    set_panel_shell_hooks(previous);
}

TEST_F(gui_test, TheFolderChooserAnswersTheFolderOfWhatWasChosenTypedOrNot) {
    DirDialog d(nullptr, "Choose a folder", "\\home\\me\\samples\\");
    const qv::gui::file_dialog_request& r = d.request();
    EXPECT_TRUE(r.open);
    EXPECT_TRUE(r.any_name);
    EXPECT_TRUE(r.patterns.empty()) << "every file";
    EXPECT_EQ(r.title, "Choose a folder");
    EXPECT_EQ(r.start, qv::native_path("\\home\\me\\samples\\"));
    // The chooser's save form is the one that takes a name that is not there.
    EXPECT_EQ(qv::gui::chooser_file_dialog::zenity_arguments("z", r),
              (std::vector<std::string>{"z", "--file-selection", "--save", "--title=Choose a folder",
                                        "--filename=" + r.start.str()}));

    qv::gui::scoped_file_dialog scripted;
    std::vector<std::pair<bool, CString>> answers;
    // Runs later, from the pump, and writes to "answers" by reference, so the vector must still
    // exist when the pump runs.
    auto take = [&](bool chosen, const CString& folder) { answers.emplace_back(chosen, folder); };
    scripted.dialog.choose("/home/me/samples/kick.wav");     // a file that is there
    scripted.dialog.choose("/home/me/new folder/untitled"); // a typed name that is not
    scripted.dialog.choose("untitled");                     // no separator at all
    scripted.dialog.cancel();
    // Each call uses up one scripted answer, in the order they were queued.
    for (int i = 0; i < 4; ++i) d.browse(take);
    EXPECT_TRUE(answers.empty()) << "answers come from the pump";
    qv::gui::pump();
    // The folder is everything up to and including the last separator, written with backslashes. A
    // bare name has none and gives an empty folder, as a cancel does, so only the bool tells the
    // two apart.
    EXPECT_EQ(answers, (std::vector<std::pair<bool, CString>>{{true, "\\home\\me\\samples\\"},
                                                              {true, "\\home\\me\\new folder\\"},
                                                              {true, ""},
                                                              {false, ""}}));
    // A path that ends in a separator already is a folder and comes back whole.
    EXPECT_EQ(DirDialog::folder_of("C:\\Samples\\Drums\\"), "C:\\Samples\\Drums\\");
}
