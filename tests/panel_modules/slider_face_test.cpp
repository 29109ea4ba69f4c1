// The slider's faces on a panel: the widget and skin image of each
// appearance, the readout and the title, values shown and written through
// them, and a face that follows its settings.
#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "panel/CGroup.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/CMyButton.h"
#include "panel/CMyEdit.h"
#include "panel/CMySliderCtrl.h"
#include "panel/CUGWndTitle.h"
#include "panel/Ctl_Wnd.h"
#include "panel_modules/Ctl_Slider.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

using namespace panel_module_test;

namespace {

// The tests place their sliders first and open the panel after; values then go in through the
// plugs, the slot or the mouse, and what the face shows is read back from its widgets.
class SliderFace : public panel_rig {
protected:
    // The settings go in through the plugs as text, so readout is the string "1" or "0" and not a
    // number.
    Ctl_Slider* slider(int appearance, int x, int y, const char* readout = "1") {
        auto* s = add_as<Ctl_Slider>("Slider", x, y);
        s->FindPlugByName("Appearance")->SetValueText(int_to_text(appearance));
        s->FindPlugByName("Show Readout")->SetValueText(readout);
        return s;
    }
    // The face's children in their rows, as the module window's grid holds
    // them.
    std::vector<CVisualOb*> rows_of(CUG* m) {
        // Gives an empty list when the module has no Ctl_Wnd face or the face has no grid, so a
        // caller checks for that before taking the first row. The pointers are borrowed from the
        // face and hold only until it is built again.
        auto* face = dynamic_cast<Ctl_Wnd*>(face_of(m));
        if (!face || !face->GetGrid()) return {};
        std::vector<CVisualOb*> rows;
        std::unique_ptr<it_visual_ob> it(face->GetGrid()->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next()) rows.push_back(it->CurrentItem());
        return rows;
    }
};

} // namespace

TEST_F(SliderFace, EachAppearanceBuildsItsWidgetAndImageWithTheReadoutAndTitle) {
    // Appearances 4 and 5 share an image and differ only in latching, as do 8 and 9; -1 and 10
    // have no widget at all. The last case repeats the knob with the readout off, which is the one
    // way here into the branch that expects no edit.
    const struct {
        int appearance;
        const char* widget; // "bitmap", "track", "button" or nothing
        const char* image;
        bool toggle;
        const char* readout;
    } cases[] = {
        {-1, nullptr, nullptr, false, "1"},       {0, "track", nullptr, false, "1"},
        {1, "bitmap", "vslider_med", false, "1"}, {2, "bitmap", "hslider_med", false, "1"},
        {3, "bitmap", "knob_med", false, "1"},    {4, "bitmap", "button", false, "1"},
        {5, "bitmap", "button", true, "1"},       {6, "button", nullptr, false, "1"},
        {7, "bitmap", "knob_sm", false, "1"},     {8, "bitmap", "button_sm", false, "1"},
        {9, "bitmap", "button_sm", true, "1"},    {10, nullptr, nullptr, false, "1"},
        {3, "bitmap", "knob_med", false, "0"},
    };
    std::vector<Ctl_Slider*> sliders;
    for (const auto& c : cases) {
        // Seven sliders to a row, 60 apart across and 80 down: index 8 lands at x 60, y 80. The
        // index also ties sliders[i] to cases[i] in the checks below.
        const int i = static_cast<int>(sliders.size());
        sliders.push_back(slider(c.appearance, i % 7 * 60, i / 7 * 80, c.readout));
    }
    open_panel(440, 180);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE("appearance " + std::to_string(c.appearance) + " readout " + c.readout);
        const std::vector<CVisualOb*> rows = rows_of(sliders[i]);
        ASSERT_FALSE(rows.empty());
        auto* title = dynamic_cast<CUGWndTitle*>(rows.front());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), "Slider");
        // Row 0 is the title, so next is the row expected to come after it: 1 without a widget, 2
        // with one. Appearance 3 with its readout therefore has three rows, and appearance 10 has
        // two.
        size_t next = 1;
        if (c.widget) {
            ASSERT_GT(rows.size(), next);
            CVisualOb* w = rows[next++];
            EXPECT_EQ(w->GetTabOrder(), 1);
            if (std::string(c.widget) == "bitmap") {
                auto* b = dynamic_cast<CMyBmpCtrl*>(w);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->GetImageName(), c.image);
                EXPECT_EQ(b->latching, c.toggle);
                ASSERT_NE(b->GetImage(), nullptr) << "the skin's image is found";
            } else if (std::string(c.widget) == "track") {
                auto* t = dynamic_cast<CMySliderCtrl*>(w);
                ASSERT_NE(t, nullptr);
                // The track watches the module itself, seen as its generic_parameter base; the
                // readout is held to the same pointer, so both work on one value.
                EXPECT_EQ(t->GetWatched(), static_cast<generic_parameter*>(sliders[i]));
            } else {
                auto* b = dynamic_cast<CMyButton*>(w);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->GetCaption(), "");
                EXPECT_EQ(b->GetWatched(), static_cast<generic_parameter*>(sliders[i]));
            }
        }
        if (std::string(c.readout) == "1") {
            ASSERT_EQ(rows.size(), next + 1);
            auto* edit = dynamic_cast<CMyEdit*>(rows[next]);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->GetTabOrder(), 2);
            EXPECT_EQ(edit->GetWatched(), static_cast<generic_parameter*>(sliders[i]));
            EXPECT_TRUE(edit->TestFlags(VF_CENTRE_IN_CELL)) << "style 3";
        } else {
            EXPECT_EQ(rows.size(), next);
            EXPECT_EQ(find<CMyEdit>(face_of(sliders[i])).size(), 0u);
        }
    }
}

TEST_F(SliderFace, AKnobDraggedToTheMiddleShowsFiveInTheReadout) {
    Ctl_Slider* s = slider(3, 20, 20);
    open_panel();
    auto* knob = find_one<CMyBmpCtrl>(face_of(s));
    auto* readout = find_one<CMyEdit>(face_of(s));
    ASSERT_TRUE(knob && readout);
    EXPECT_EQ(readout->GetText(), "0.000");
    // Half a knob's travel: 0.5 position units a pixel, upwards.
    const CPoint from = on_screen(knob);
    // 100 pixels at 0.5 give 50 of 100 position units, which is 5 on the default range of 0 to 10.
    // Moving up means a smaller y, hence the subtraction.
    hl->drag(from, from - CPoint(0, 100));
    EXPECT_DOUBLE_EQ(s->GetSlotDouble(-1), 5.0);
    EXPECT_EQ(readout->GetText(), "5.00");
    EXPECT_EQ(knob->GetFrameOffset(), 5 * face_skin::frame_size);
}

TEST_F(SliderFace, AButtonOverAStoredFiveShowsItsLitFrame) {
    Ctl_Slider* s = slider(4, 20, 20);
    s->SetSlotDouble(-1, 5.0);
    open_panel();
    auto* button = find_one<CMyBmpCtrl>(face_of(s));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetFrameOffset(), 10) << "frame 1: 5 snaps to Hi";
    const CRect r = in_window(button);
    EXPECT_EQ(snapshot().GetPixel(r.left + 4, r.top + 4), 0x0040F060u);
}

TEST_F(SliderFace, ChangingHiValueMovesTheWidgetsAndAppearanceRebuildsTheFace) {
    Ctl_Slider* s = slider(3, 20, 20);
    s->SetSlotDouble(-1, 5.0);
    open_panel();
    CPaintObject* face = face_of(s);
    auto* knob = find_one<CMyBmpCtrl>(face);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetFrameOffset(), 5 * face_skin::frame_size);
    // Only the range changes: the stored 5 stays, so the knob turns back while the readout keeps
    // its text. The knob pointer is still good here, because the widget is moved and not replaced.
    s->FindPlugByName("Hi Value")->SetValueText("20");
    EXPECT_EQ(knob->GetFrameOffset(), 3 * face_skin::frame_size) << "5 of 0..20: a quarter, frame 3 of 10";
    EXPECT_EQ(find_one<CMyEdit>(face)->GetText(), "5.00");

    s->FindPlugByName("Appearance")->SetValueText("0");
    ASSERT_EQ(face_of(s), face) << "the same window, built again";
    // The rebuild has dropped the knob, so its old pointer must not be used past this point and
    // the new widget is looked up afresh.
    EXPECT_TRUE(find<CMyBmpCtrl>(face).empty());
    auto* track = find_one<CMySliderCtrl>(face);
    ASSERT_NE(track, nullptr);
    // Track positions count from the top, so a quarter up is 100 - 25 = 75.
    EXPECT_EQ(track->GetPos(), 75) << "a quarter from the bottom";
}

TEST_F(SliderFace, APanelOfSliderFaces) {
    const int appearances[] = {3, 7, 1, 2, 4, 9};
    int x = 2;
    for (int a : appearances) {
        Ctl_Slider* s = slider(a, x, 4);
        s->SetSlotDouble(-1, 7.0);
        x += 48;
    }
    // The two faces with a part left out: a readout with no widget, and a knob with no readout.
    slider(-1, 2, 90)->SetSlotDouble(-1, 2.5);
    slider(3, 60, 90, "0");
    open_panel(300, 150);
    qv::gui::test::expect_golden(snapshot(), "slider_faces");
}

TEST_F(SliderFace, ItsWindowsToolTipIsTheHintAndTheValue) {
    Ctl_Slider* s = slider(3, 20, 20);
    s->SetSlotDouble(-1, 2.5);
    open_panel();
    EXPECT_EQ(face_of(s)->GetToolTipText(), "2.50");
    // Set with the panel already open: the next read of the tip has the hint in front.
    s->SetHint("Cutoff");
    EXPECT_EQ(face_of(s)->GetToolTipText(), "Cutoff : 2.50");
}
