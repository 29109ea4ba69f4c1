// Sub-panels on a container's panel, end to end: the portal finds its
// sibling container by title, which fills it with its program strip and a
// scrolling view 4 pixels inside; the source going, or the portal being
// pointed elsewhere, empties it; a source that already shows above the
// portal is refused.
#include "document/CContainer.h"
#include "document/CPortal.h"
#include "framework/gui/window_manager.h"
#include "panel/CMyEdit.h"
#include "panel/CMyView.h"
#include "panel/CPatchSelDecorator.h"
#include "panel/CPortalWnd.h"
#include "panel/ScrollDecorator.h"
#include "panel/SkinFontInfo.h"
#include "panel/panel_visuals.h"
#include "panel/panel_widget_factory.h"
#include "tests/document/plugs_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/panel_view_fixture.h"
#include "tests/panel/widget_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace panel_view_test;

namespace {

// Triangles pointing left, right and down.
uint32_t arrow_pixel(int direction, int x, int y) {
    // The triangle widens by one pixel each side for every two columns away from its tip. Pointing
    // left, column 0 has only row 7, while column 13 reaches 6 to each side, rows 1 to 13. The
    // other directions mirror or turn the same rule.
    const bool in = direction == 0 ? std::abs(y - 7) <= x / 2
                    : direction == 1 ? std::abs(y - 7) <= (13 - x) / 2
                                     : std::abs(x - 7) <= (13 - y) / 2;
    return in ? 0x00204080u : 0x00F0F0F0u;
}

// A child of the container drawn as a coloured box.
struct box_doc : face_doc {
    box_doc(const CRect& r, COLORREF c) : face_doc("box"), colour(c) { panel = r; }
    CVisualOb* CreateVisual(int kind) override {
        auto* v = static_cast<visual_test::dummy*>(face_doc::CreateVisual(kind));
        // The base class may give no visual for this kind, and that null is passed on.
        if (v) {
            v->face = visual_test::dummy::look::opaque;
            v->colour = colour;
        }
        return v;
    }
    COLORREF colour;
};

template <class T> T* added(CContainer* parent, const char* type_id) {
    auto* m = dynamic_cast<T*>(CDocOb::CreateModuleByName(type_id));
    // A failed creation is recorded here but does not stop the caller, who gets null and has to
    // assert on it before use.
    EXPECT_NE(m, nullptr) << type_id;
    if (!m) return nullptr;
    parent->AddChild(m);
    return m;
}

class SubPanel : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        install_panel_visuals();
        install_panel_widget_factory();
        const char* arrows[] = {"arrow_left", "arrow_right", "drop_down"};
        for (int i = 0; i < 3; ++i)
            images.strip(arrows[i], 14, 14, 2, "type knob\n", [i](int, int x, int y) { return arrow_pixel(i, x, y); });
        std::vector<uint32_t> paper(8 * 8);
        // Marks the pixels whose row and column add up to a multiple of 8, such as row 3, column
        // 5. The pattern repeats every 8 pixels both ways, so the tiles join into unbroken
        // diagonals.
        for (size_t i = 0; i < paper.size(); ++i) paper[i] = (i / 8 + i % 8) % 8 == 0 ? 0x00C8D8C8u : 0x00E8F0E8u;
        images.image("background", 8, 8, paper, "tiled t\n");
        std::vector<std::unique_ptr<SkinFontInfo>> fonts;
        fonts.push_back(std::make_unique<SkinFontInfo>("control_label", "Arial", 12, 0));
        fonts.push_back(std::make_unique<SkinFontInfo>("control_edit", "Arial", 11, 0));
        skin = std::make_unique<SkinInfo>(&images.registry, "test", 0, std::move(fonts));

        sounds = added<CContainer>(root.get(), "Container");
        ASSERT_NE(sounds, nullptr);
        // Titled before the portal looks for its source, because the title is how it is found.
        sounds->SetTitle("Sounds");
        CUG* select = added<CUG>(sounds, "Patch Select");
        ASSERT_NE(select, nullptr);
        select->Setup(false);
        sounds->Setup(false);
        sounds->SetSkin(skin.get(), "test");
        sounds->SetProgramNameAt(0, "Warm pad");
        sounds->AddChild(new box_doc(CRect(0, 0, 40, 20), RGB(30, 120, 200)));
        // Reaches x = 300 in a portal 200 wide, which is what forces the horizontal scroll bar.
        sounds->AddChild(new box_doc(CRect(240, 6, 300, 30), RGB(220, 120, 20))); // beyond the portal's width

        portal = added<CPortal>(root.get(), "Sub Panel");
        ASSERT_NE(portal, nullptr);
        // Index 0 is the empty choice, so 1 is the first container that can be chosen.
        portal->SetSubPanelIndex(1);
        ASSERT_EQ(portal->FindSubPanelSource(), sounds);
        portal->SetRect(VIEW_PANEL, CRect(10, 10, 210, 110));

        w.SetFlags(VF_NO_SCROLLER, true);
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 310, 230), WS_POPUP | WS_VISIBLE));
        root->PopulateView(&w);
        ASSERT_EQ(w.children.size(), 1u);
        view = dynamic_cast<CMyView*>(w.children.front());
        ASSERT_NE(view, nullptr);
        view->SetRect(CRect(0, 0, 260, 180));
        w.Open();
        qv::gui::pump();
    }
    void TearDown() override {
        // The window closes before the documents go, so that no open face is left on a container
        // or portal being destroyed.
        w.Close();
        root.reset();
        gui_test::TearDown();
    }
    // Searches the view afresh each time. Changing the portal's choice makes the view open a new
    // face, so a pointer kept from before must not be used.
    CPortalWnd* portal_face() {
        std::unique_ptr<it_visual_ob> it(view->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next())
            if (auto* p = dynamic_cast<CPortalWnd*>(it->CurrentItem())) return p;
        return nullptr;
    }

    widget_test::test_skin images;
    // Holds a pointer to the registry inside the images above it. Members are destroyed in reverse
    // order, so the skin goes first.
    std::unique_ptr<SkinInfo> skin;
    std::unique_ptr<CContainer> root = make_container();
    CContainer* sounds = nullptr;
    CPortal* portal = nullptr;
    visual_test::root_window w;
    CMyView* view = nullptr;
};

} // namespace

TEST_F(SubPanel, ShowsItsSourcesProgramStripAndScrolledPanelFourPixelsIn) {
    CPortalWnd* face = portal_face();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetSource(), sounds);
    EXPECT_EQ(face->GetSkin(), skin.get());
    auto* strip = dynamic_cast<CPatchSelDecorator*>(face->GetContent());
    ASSERT_NE(strip, nullptr);
    // The portal is 200 by 100, and 4 pixels off each side leave 4 to 196 and 4 to 96.
    EXPECT_EQ(strip->GetRect(), CRect(4, 4, 196, 96));
    EXPECT_EQ(strip->GetFlags() & VF_OWNED_BY_PARENT, uint32_t{VF_OWNED_BY_PARENT});

    auto* scroller = dynamic_cast<ScrollDecorator*>(strip->GetPanel());
    ASSERT_NE(scroller, nullptr);
    auto* inner = dynamic_cast<CMyView*>(scroller->GetContent());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetContainer(), sounds);
    EXPECT_TRUE(inner->HasPatchSelect());
    EXPECT_EQ(scroller->GetScrollBarMode(), ScrollDecorator::mode_auto) << "the portal's setting";

    // The strip wraps onto a second row; the scrolled panel starts below it.
    const CRect panel = scroller->GetRect();
    EXPECT_GT(panel.top, CPatchSelDecorator::row_height);
    // Measured within the strip, which is 192 by 92, so the panel reaches its right and bottom
    // edges exactly.
    EXPECT_EQ(panel.right, 192);
    EXPECT_EQ(panel.bottom, 92);
    // The boxes extend to 300 across but only 30 down, so one direction overflows and the other
    // fits.
    EXPECT_TRUE(scroller->GetBar(SB_HORZ).in_use);
    EXPECT_FALSE(scroller->GetBar(SB_VERT).in_use);
    CMyEdit* name = nullptr;
    std::unique_ptr<it_visual_ob> it(strip->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (!name) name = dynamic_cast<CMyEdit*>(it->CurrentItem());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Warm pad");

    qv::gui::test::expect_golden(qv::gui::snapshot(w.GetSafeHwnd()), "subpanel_program_strip");
}

TEST_F(SubPanel, DeletingTheSourceEmptiesThePortalAtOnce) {
    CPortalWnd* face = portal_face();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetContent(), nullptr);
    // Taken out of its parent before being deleted, so the root does not keep a pointer to a dead
    // child.
    root->RemoveChild(sounds);
    delete sounds;
    // Checked before the messages are pumped: the portal has to drop its content during the
    // delete, not at a later repaint.
    EXPECT_EQ(face->GetContent(), nullptr);
    EXPECT_EQ(face->GetSource(), nullptr);
    qv::gui::pump();
    const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
    // The first point lies inside the portal, where the strip began at 14, 14. The second lies on
    // the panel outside it. Equal colours mean that the panel shows through.
    EXPECT_EQ(shot.GetPixel(20, 20), shot.GetPixel(5, 5)) << "nothing drawn in the empty portal";
}

TEST_F(SubPanel, PointingThePortalElsewhereLooksTheSourceUpAgain) {
    portal->SetSubPanelIndex(0); // "<none>": the view opens the portal's face again
    CPortalWnd* face = portal_face();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetContent(), nullptr);
    portal->SetSubPanelIndex(1);
    // Fetched again, because this change of choice may have replaced the face as well.
    face = portal_face();
    ASSERT_NE(face, nullptr);
    EXPECT_NE(dynamic_cast<CPatchSelDecorator*>(face->GetContent()), nullptr);
    EXPECT_EQ(face->GetContent()->GetRect(), CRect(4, 4, 196, 96));
}

TEST_F(SubPanel, APortalRefusesASourceThatShowsAboveIt) {
    // The sounds' own panel, and the sounds' panel inside the portal that
    // shows it: a face of the portal placed there would show what holds it.
    auto* own = new CMyView(sounds);
    w.AdoptChild(own, false);
    own->SetRect(CRect(0, 0, 10, 10));
    own->Open();
    CPortalWnd* shown = portal_face();
    ASSERT_NE(shown, nullptr);
    // The casts are unchecked and rely on the nesting that the first test of this fixture
    // verifies: strip, then scroller, then view.
    auto* strip = static_cast<CPatchSelDecorator*>(shown->GetContent());
    auto* inside = static_cast<CMyView*>(static_cast<ScrollDecorator*>(strip->GetPanel())->GetContent());
    for (CMyView* holder : {own, inside}) {
        // Built by hand on the same portal, whose source is the container each holder already
        // shows. Filling it would nest the panel in itself without end, so both source and content
        // have to stay null.
        auto* again = new CPortalWnd(portal);
        holder->AdoptChild(again, false);
        again->Open();
        EXPECT_EQ(again->GetContent(), nullptr);
        EXPECT_EQ(again->GetSource(), nullptr);
        // Removed before the next round, so each holder is tried with only one extra face in
        // place.
        holder->DeleteChild(again);
    }
    w.DeleteChild(own);
}
