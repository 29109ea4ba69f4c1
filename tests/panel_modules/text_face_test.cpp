// The text entry's face: an edit box of the current program's text, with
// a browse button while the wired input takes a file name.
#include "document/CPlug2.h"
#include "panel/CGroup.h"
#include "panel/CMyBrowseButton.h"
#include "panel/CMyEdit.h"
#include "panel_modules/Ctl_Text.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

using namespace panel_module_test;

namespace {

// Adds a text entry to a panel and examines the controls that make up its face. The face depends
// on what the output is wired to, so a new wire can replace it; the tests fetch it again after
// wiring and do not reuse old pointers. Switching programs, by contrast, changes the text in the
// same edit box.
class TextFace : public panel_rig {
protected:
    Ctl_Text* text(int x = 4, int y = 4) { return add_as<Ctl_Text>("Text Entry", x, y); }
};

} // namespace

TEST_F(TextFace, UnwiredItIsAnEditBoxOfTheText) {
    Ctl_Text* t = text();
    t->SetSlotText(-1, "hello");
    open_panel();
    CPaintObject* face = face_of(t);
    auto* edit = find_one<CMyEdit>(face);
    ASSERT_NE(edit, nullptr);
    // The cast gives the module's address as its generic_parameter base, the type the edit box is
    // compared by.
    EXPECT_EQ(edit->GetWatched(), static_cast<generic_parameter*>(t));
    EXPECT_EQ(edit->GetText(), "hello");
    EXPECT_TRUE(edit->TestFlags(VF_FILL_CELL_WIDTH)) << "style 1";
    EXPECT_TRUE(find<CMyBrowseButton>(face).empty());
    EXPECT_TRUE(face->TestFlags(VF_KEEPS_OWN_SIZE));
}

TEST_F(TextFace, AFileInputAddsABrowseButtonThatGoesWhenRewiredToText) {
    Ctl_Text* t = text();
    CUG* lists = add(face_lists_type, 0, 0);
    open_panel();
    // The panel is open already, so the button has to appear through a change of the live face.
    // The "wav" below comes from the input at the other end of the wire.
    ASSERT_TRUE(wire(t, "Text Out", lists, "Wave File"));
    CPaintObject* face = face_of(t);
    auto* browse = find_one<CMyBrowseButton>(face);
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->GetFileType(), "wav");
    auto* edit = find_one<CMyEdit>(face);
    ASSERT_NE(edit, nullptr);
    auto* row = dynamic_cast<CGroup*>(edit->GetParent());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(browse->GetParent(), row);
    EXPECT_EQ(browse->GetRect().left, edit->GetRect().right) << "no gap";
    EXPECT_TRUE(row->TestFlags(VF_FILL_CELL_WIDTH));
    // Set before the snapshot, so the stored picture includes this text.
    t->SetSlotText(-1, "kick.wav");
    qv::gui::test::expect_golden(snapshot(), "text_entry_browse");

    t->FindPlugByName("Text Out")->RemoveAllLines();
    ASSERT_TRUE(wire(t, "Text Out", lists, "Text"));
    // Retitled after the new input, the module has a new face.
    face = face_of(t);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(t->GetTitle(), "Text");
    EXPECT_TRUE(find<CMyBrowseButton>(face).empty());
    EXPECT_EQ(find<CMyEdit>(face).size(), 1u);
}

TEST_F(TextFace, SwitchingProgramsShowsEachProgramsText) {
    Ctl_Text* t = text();
    ASSERT_GT(t->GetSlotCount(), 1);
    t->SetSlotText(0, "kick.wav");
    t->SetSlotText(1, "snare.wav");
    open_panel();
    auto* edit = find_one<CMyEdit>(face_of(t));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), "kick.wav");
    // Going 1, 0, 1 covers a switch in both directions, with the edit box found before the first
    // one.
    for (int program : {1, 0, 1}) {
        box->SetCurrentPatch(program);
        EXPECT_EQ(edit->GetText(), program ? "snare.wav" : "kick.wav");
    }
}
