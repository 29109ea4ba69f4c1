// The sequencers' face on the panel: both layouts, the drum rows and the
// overlapping step buttons, clicks on rows, steps, "Clear" and "Copy", and
// a face that reopens where it was moved to.
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyButton.h"
#include "panel/CMyTextButton.h"
#include "panel/CMyTextLabel.h"
#include "panel/panel_shell_hooks.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/CStepSeq2.h"
#include "panel_modules/ctl_step_seq.h"
#include "panel_modules/parameter_sequencer.h"
#include "framework/gui/window_manager.h"
#include "shell/dlg_pattern_copy.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace panel_module_test;

namespace {

// Opens a sequencer's face in the panel window and works it as a user would, by clicking its
// buttons. The helpers find the controls by type and caption, and the tests then check the
// sequencer's document, the controls' positions and colours, or the windows that are open. Tests
// that delete a sequencer take it out of the box first and delete it themselves. The copy dialog
// is reached through replaceable shell hooks, which are put back right after the click.
class SequencerPanel : public panel_rig {
protected:
    ctl_step_seq* open(CPattSeq* s) {
        open_panel(420, 200);
        return dynamic_cast<ctl_step_seq*>(face_of(s));
    }
    // Gives the first button with exactly this caption, or null if there is none.
    static CMyButton* button(CVisualOb* face, const char* caption) {
        for (CMyButton* b : find<CMyButton>(face)) {
            CString text;
            b->GetWindowText(text);
            if (text == caption) return b;
        }
        return nullptr;
    }
    // The drum face's step buttons, left to right: the images after the
    // beat lamp.
    static std::vector<CMyBmpCtrl*> step_buttons(CVisualOb* face) {
        std::vector<CMyBmpCtrl*> found = find<CMyBmpCtrl>(face);
        // Erasing from an empty vector is undefined, so a face without images is let through as an
        // empty list.
        if (!found.empty()) found.erase(found.begin());
        return found;
    }
};

} // namespace

TEST_F(SequencerPanel, BothLayoutsMatchTheirPictures) {
    auto* step = add_as<CStepSeq2>("Step Sequencer");
    ASSERT_NE(step, nullptr);
    ASSERT_NE(open(step), nullptr);
    qv::gui::test::expect_golden(snapshot(), "step_sequencer_panel");
    // The face is taken down before its sequencer is deleted, and the window is destroyed so that
    // it can be opened again for the drum layout.
    window.Close();
    window.DeleteOwnedChildren();
    window.DestroyWindow();
    box->RemoveChild(step);
    delete step;
    auto* drum = add_as<CDrumSeq>("Drum Sequencer");
    ASSERT_NE(open(drum), nullptr);
    qv::gui::test::expect_golden(snapshot(), "drum_sequencer_panel");
}

TEST_F(SequencerPanel, DrumRowsFillTwoRowsAndStepButtonsOverlapByTwoPixels) {
    auto* drum = add_as<CDrumSeq>("Drum Sequencer");
    ctl_step_seq* face = open(drum);
    ASSERT_NE(face, nullptr);
    std::vector<CMyTextButton*> rows = find<CMyTextButton>(face);
    ASSERT_EQ(rows.size(), 17u);
    for (int r = 0; r < 17; ++r) EXPECT_EQ(rows[r]->GetText(), CDrumSeq::RowName(r)) << r;
    const int first_top = in_window(rows[0]).top, second_top = in_window(rows[9]).top;
    EXPECT_GT(second_top, first_top);
    // The first line holds rows 0 to 8 and the second rows 9 to 16.
    for (int r = 0; r < 9; ++r) EXPECT_EQ(in_window(rows[r]).top, first_top) << r;
    for (int r = 9; r < 17; ++r) {
        EXPECT_EQ(in_window(rows[r]).top, second_top) << r;
        // Row 9 stands under row 1 and row 16 under row 8, which leaves the first column of the
        // second line free.
        EXPECT_EQ(in_window(rows[r]).left, in_window(rows[r - 8]).left) << "one column in: " << r;
    }
    std::vector<CMyBmpCtrl*> steps = step_buttons(face);
    ASSERT_EQ(steps.size(), 16u);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(in_window(steps[i]).left, in_window(steps[i - 1]).right - 2) << i;
    EXPECT_GT(in_window(steps[0]).top, in_window(rows[9]).top) << "below the rows";
}

TEST_F(SequencerPanel, ARowButtonShowsThatRowsStepsAndAStepClickSetsIt) {
    auto* drum = add_as<CDrumSeq>("Drum Sequencer");
    ctl_step_seq* face = open(drum);
    ASSERT_NE(face, nullptr);
    std::vector<CMyTextButton*> rows = find<CMyTextButton>(face);
    std::vector<CMyBmpCtrl*> steps = step_buttons(face);
    ASSERT_EQ(rows.size(), 17u);
    ASSERT_EQ(steps.size(), 16u);
    // Lists the steps that are on for the selected row, read from the parameters behind the
    // buttons and not from the picture.
    auto lit = [&] {
        std::vector<int> on;
        for (int i = 0; i < 16; ++i)
            if (drum->GetStepParameter(i)->GetValueNormalised() >= 0.5f) on.push_back(i);
        return on;
    };
    EXPECT_EQ(lit(), (std::vector<int>{0, 4, 8, 12})) << "the kick";
    // The rows not selected take the skin's label colour, as "BPM" does.
    const CMyTextLabel* bpm = nullptr;
    for (CMyTextLabel* l : find<CMyTextLabel>(face))
        if (l->GetText() == "BPM") bpm = l;
    ASSERT_NE(bpm, nullptr);
    const COLORREF label = bpm->GetTextColor();
    // If the two colours were equal, the checks below could not tell a selected row from the
    // others.
    EXPECT_NE(label, parameter_sequencer::selected_row_colour);
    EXPECT_EQ(rows[1]->GetTextColor(), parameter_sequencer::selected_row_colour);
    EXPECT_EQ(rows[12]->GetTextColor(), label) << "as opened";
    click(rows[12]); // OH
    EXPECT_EQ(drum->GetSelectedRow(), 12);
    // The same 16 parameters now answer for row 12, so selecting a row changes what the step
    // buttons show.
    EXPECT_EQ(lit(), (std::vector<int>{2, 6, 10, 14}));
    EXPECT_EQ(rows[12]->GetTextColor(), parameter_sequencer::selected_row_colour);
    EXPECT_EQ(rows[1]->GetTextColor(), label) << "left";
    click(rows[2]); // SD
    EXPECT_EQ(drum->GetSelectedRow(), 2);
    EXPECT_EQ(lit(), (std::vector<int>{4, 12}));
    EXPECT_EQ(rows[12]->GetTextColor(), label) << "left";
    // SD has steps 4 and 12, so the click should add 5 and leave those two alone.
    click(steps[5]);
    EXPECT_TRUE(drum->GetStep(5));
    EXPECT_EQ(lit(), (std::vector<int>{4, 5, 12}));
}

TEST_F(SequencerPanel, ClearLeavesSixteenDefaultStepsAndCopyOpensTheDialog) {
    auto* step = add_as<CStepSeq2>("Step Sequencer");
    ctl_step_seq* face = open(step);
    ASSERT_NE(face, nullptr);
    // Both values differ from the defaults, so that clearing has something visible to undo.
    step->SetStepCount(5);
    step->SetNote(70);
    CMyButton* clear = button(face, "Clear");
    CMyButton* copy = button(face, "Copy");
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(copy, nullptr);
    click(clear);
    EXPECT_EQ(step->GetStepCount(), 16);
    EXPECT_EQ(step->StepAt(1, 0).note, 48);

    // Static because the hook is a plain function pointer: a lambda converts to one only if it
    // captures nothing, so it cannot reach locals.
    static dlg_pattern_copy* opened = nullptr;
    static CWnd* owner = nullptr;
    // Starts from the current hooks so that replacing one leaves the others working.
    panel_shell_hooks hooks = current_panel_shell_hooks();
    hooks.open_pattern_copy = [](pattern_copy_target* t, CWnd* o) {
        owner = o;
        opened = dlg_pattern_copy::open(t, o);
    };
    const panel_shell_hooks before = set_panel_shell_hooks(hooks);
    step->SetPattern(6);
    click(copy);
    // Restored before the next ASSERT, which returns from the test on failure and would leave the
    // hook set for later tests.
    set_panel_shell_hooks(before);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(owner, face->GetOwnerWnd());
    EXPECT_EQ(opened->GetSource(), 6);
    // The dialog proposes the pattern after the source as both ends of the range: source 6 gives 7
    // to 7.
    EXPECT_EQ(opened->GetFirst(), 7);
    EXPECT_EQ(opened->GetLast(), 7);
    // The dialog goes with the sequencer, which tells it as it goes.
    box->RemoveChild(step);
    window.Close();
    window.DeleteOwnedChildren();
    delete step;
    // Handles messages still waiting after the deletion, while the window and the rig still exist.
    qv::gui::pump();
}

TEST_F(SequencerPanel, AMovedFaceReopensWhereItWasLeft) {
    auto* step = add_as<CStepSeq2>("Step Sequencer", 10, 12);
    ctl_step_seq* face = open(step);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetRect().TopLeft(), CPoint(10, 12));
    const CSize size = face->GetRect().Size();
    face->SetRect(CRect(CPoint(40, 30), size));
    // Moving the face writes the new rectangle to the sequencer at once, without waiting for the
    // window to close.
    EXPECT_EQ(step->GetRect(VIEW_PANEL), CRect(CPoint(40, 30), size));
    window.Close();
    window.DeleteOwnedChildren();
    window.DestroyWindow();
    // The old face is gone, so the position of the new one can only come from the rectangle kept
    // by the sequencer.
    face = open(step);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetRect(), CRect(CPoint(40, 30), size));
}

TEST_F(SequencerPanel, AnOpenCopyDialogClosesWhenItsSequencerIsDeleted) {
    auto* drum = add_as<CDrumSeq>("Drum Sequencer");
    ctl_step_seq* face = open(drum);
    ASSERT_NE(face, nullptr);
    // Counts visible root windows only, so hidden ones do not disturb the comparison.
    auto roots = [] {
        int n = 0;
        for (HWND h : qv::gui::root_windows())
            if (CWnd* w = CWnd::FromHandle(h); w && w->IsWindowVisible()) ++n;
        return n;
    };
    // The count with just the panel open; the dialog should raise it by one and its closing bring
    // it back.
    const int panel_only = roots();
    panel_shell_hooks hooks = current_panel_shell_hooks();
    hooks.open_pattern_copy = &open_pattern_copy_dialog;
    const panel_shell_hooks before = set_panel_shell_hooks(hooks);
    click(button(face, "Copy"));
    set_panel_shell_hooks(before);
    ASSERT_EQ(roots(), panel_only + 1) << "the dialog is open";
    // Deleted as an edit deletes a module, the panel staying open.
    box->RemoveChild(drum);
    delete drum;
    // The count is taken after pending messages are handled, so a close that was posted has taken
    // effect.
    qv::gui::pump();
    EXPECT_EQ(roots(), panel_only) << "the dialog went with its sequencer";
    EXPECT_EQ(face_of(drum), nullptr) << "and so did its face";
}
