// The panel group: its frame sliced from the skin's "lines" with the title
// set into the top edge, the band that alone takes the mouse, the title
// parameter and repainting, old documents without type data, and images
// whose geometry leaves no edge to draw.
#include "document/document_file_version.h"
#include "engine/Module_Info.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "panel/CMyBmpCtrl2.h"
#include "panel_modules/CPanelBox2.h"
#include "panel_modules/CPanelBoxWnd.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace panel_module_test;

namespace {

// The same numbers as the group's panel_rect in open_group and in the skin and version 9 tests, so
// they must change together. The container's view fills the window from (0, 0), which makes these
// window coordinates too: 120 wide and 80 high.
constexpr CRect group_rect(20, 20, 140, 100);

class PanelGroup : public panel_rig {
protected:
    // A group at group_rect around an image knob, the panel open.
    void open_group(const char* title) {
        // The title is pasted into the JSON unescaped, so it must hold no quote or backslash. The
        // knob, 16 x 16 around (80, 60), sits at the group's middle, clear of the frame.
        load(std::string(R"({"patch": {"modules": [{"type": "Container", "title": "Panel", "modules": [
            {"type": "Image", "title": "Knob", "values": {"Filename": "knob_med"}, "panel_rect": [72, 52, 88, 68]},
            {"type": "Panel Group", "title": ")") +
             title + R"(", "panel_rect": [20, 20, 140, 100]}]}]}})");
        // The group is found again by its title, so a title of "Knob" could find the image and
        // fail the cast. An empty title works because the knob has one.
        group = dynamic_cast<CPanelBox2*>(object_titled(title));
        ASSERT_NE(group, nullptr);
        open_panel(220, 160);
        face = dynamic_cast<CPanelBoxWnd*>(face_of_object(group));
        ASSERT_NE(face, nullptr);
    }
    CDocOb* object_titled(const char* title) const {
        for (CDocOb* c : box->GetChildren())
            if (c->GetTitle() == title) return c;
        return nullptr;
    }
    CVisualOb* face_of_object(CDocOb* d) {
        // Needs open_panel first: front() relies on the one child checked for there. Only that
        // view's direct children are searched.
        std::unique_ptr<it_visual_ob> it(window.children.front()->CreateChildIterator());
        for (it->First(); !it->IsDone(); it->Next())
            if (it->CurrentItem()->GetDocOb() == d) return it->CurrentItem();
        return nullptr;
    }
    // The frame rectangle in window coordinates.
    CRect frame_in_window() {
        // Integer division throughout. With t = 3 and, say, e = 12, the rectangle shrinks by 1 at
        // the sides and by 1 + 3 at top and bottom, then moves down 3: (21, 27, 139, 99). The
        // sides and bottom are thus inset by t / 2 whatever the title's height, and only the top
        // moves with it.
        const int t = face_skin::lines_thickness, e = face->TitleHeight();
        CRect f(group_rect);
        f.InflateRect(-t / 2, -t / 2 - e / 4);
        f.OffsetRect(0, e / 4);
        return f;
    }
    // The x of every pixel of that colour on a row, left to right.
    static std::vector<int> xs_of(const CBitmap& b, int y, uint32_t colour, int from, int to) {
        std::vector<int> xs;
        for (int x = from; x < to; ++x)
            if (b.GetPixel(x, y) == colour) xs.push_back(x);
        return xs;
    }
    CPanelBox2* group = nullptr;
    CPanelBoxWnd* face = nullptr;
    // Half a corner block, 11 / 2 = 5 pixels, is how far a corner reaches along the edge before
    // the line starts. L is the 2 pixels of a line end.
    static constexpr int half = face_skin::lines_block / 2, L = face_skin::lines_end;
};

// A skin whose only image is a "lines" of that geometry, or none.
struct lines_skin : widget_test::test_skin {
    // The image is block + thickness pixels square, so a thickness of 0 leaves the corner block
    // alone, with no strips to take edges from. Without the image the skin still has the group's
    // font.
    lines_skin(int block, int thickness, int end, bool with_image = true) {
        if (with_image)
            image("lines", block + thickness, block + thickness, face_skin::lines_pixels(block, thickness, end),
                  "frame_size " + std::to_string(block) + " " + std::to_string(block) + "\nline_end_length " +
                      std::to_string(end) + "\n");
        std::vector<std::unique_ptr<SkinFontInfo>> fonts;
        fonts.push_back(std::make_unique<SkinFontInfo>("panel_group", "Arial", 11, RGB(0, 0, 0)));
        skin = std::make_unique<SkinInfo>(&registry, "test", 0, std::move(fonts));
    }
};

} // namespace

TEST_F(PanelGroup, WithoutATitleTheTopEdgeRunsUnbrokenBetweenTheCorners) {
    open_group("");
    ASSERT_NE(face->GetImage(), nullptr);
    EXPECT_EQ(face->GetLayer(), 1);
    EXPECT_EQ(face->GetFlags() & 0x720u, 0x720u);
    const CBitmap b = snapshot();
    const CRect f = frame_in_window();
    // The frame runs from x = 21 to 139, so the edge colour is expected from 26 to 133. That is
    // 108 pixels, the same as 118 - 2 * 5, so the first, the last and the count together leave no
    // room for a hole.
    const std::vector<int> edge = xs_of(b, f.top, face_skin::lines_edge, f.left, f.right);
    ASSERT_FALSE(edge.empty());
    EXPECT_EQ(edge.front(), f.left + half);
    EXPECT_EQ(edge.back(), f.right - half - 1);
    EXPECT_EQ(edge.size(), size_t(f.Width() - 2 * half)) << "no gap";
    EXPECT_EQ(b.GetPixel(f.left, f.top), face_skin::lines_corner);
    EXPECT_EQ(b.GetPixel(f.right - 1, f.bottom - 1), face_skin::lines_corner);
    EXPECT_EQ(b.GetPixel(f.left, f.top + 30), face_skin::lines_side) << "the left edge";
    EXPECT_EQ(b.GetPixel(f.left + 40, f.bottom - 1), face_skin::lines_edge) << "the bottom edge";
    EXPECT_TRUE(xs_of(b, f.top, face_skin::lines_opening, f.left, f.right).empty());
}

TEST_F(PanelGroup, ATitleSitsBetweenTheLineEndsAndALongOneNeverPushesTheClosingEndPastTheCorner) {
    open_group("Knobs");
    CBitmap b = snapshot();
    CRect f = frame_in_window();
    // The opening end follows the left corner directly: columns 26 and 27.
    EXPECT_EQ(xs_of(b, f.top, face_skin::lines_opening, f.left, f.right),
              (std::vector<int>{f.left + half, f.left + half + 1}));
    const std::vector<int> closing = xs_of(b, f.top, face_skin::lines_closing, f.left, f.right);
    ASSERT_EQ(closing.size(), 2u);
    // The title's dark ink lies between the ends, none of it left of them.
    const int title_left = f.left + 2 * L + half;
    // Ink is a pixel with all three channels below 0x80. The title's 0x0A0A0A passes, while the
    // background and each frame colour have a channel of 0x80 or more (the corner 0x203080 just
    // reaches it), so lines are not mistaken for text.
    auto dark = [&](int x, int y) { return (b.GetPixel(x, y) & 0x808080) == 0; };
    int inked = 0, left_of_title = 0;
    for (int y = group_rect.top; y < group_rect.top + face->TitleHeight(); ++y) {
        for (int x = title_left; x < closing.front(); ++x) inked += dark(x, y);
        for (int x = group_rect.left + half + L; x < title_left; ++x) left_of_title += dark(x, y);
    }
    EXPECT_GT(inked, 10);
    EXPECT_EQ(left_of_title, 0);
    EXPECT_EQ(b.GetPixel(closing.back() + 1 + L, f.top), face_skin::lines_edge) << "the edge goes on after the title";

    // The rectangle f is reused after the renaming, which holds as long as the title's height does
    // not depend on its text. The closing end is then expected at columns 132 and 133, flush
    // against the right corner that starts at 134.
    group->SetTitle("A title far too long for a group of this width");
    b = snapshot();
    EXPECT_EQ(xs_of(b, f.top, face_skin::lines_closing, f.left, f.right),
              (std::vector<int>{f.right - half - L, f.right - half - L + 1}));
}

TEST_F(PanelGroup, OnlyTheBandTakesTheMouseAndAClickThereSelectsTheGroupAlone) {
    open_group("Knobs");
    CUG* knob = module_titled("Knob");
    bool hit = false;
    // This is the knob's centre, and the group's rectangle covers it as well, so getting the knob
    // shows that the group lets the point through.
    CVisualOb* middle = window.ChildFromPoint(CPoint(80, 60), &hit);
    EXPECT_NE(dynamic_cast<CMyBmpCtrl2*>(middle), nullptr) << "the knob under the group's middle";
    EXPECT_EQ(window.ChildFromPoint(CPoint(group_rect.left + 2, 60), &hit), face);
    EXPECT_EQ(window.ChildFromPoint(CPoint(80, group_rect.bottom - 2), &hit), face);

    // The knob is selected first so that the click has a selection to replace. The click point is
    // in the face's own coordinates, 2 pixels in from the left, which is on the band.
    knob->SetSelected(true, false);
    hl->click(on_screen(face, CPoint(2, 40)));
    EXPECT_TRUE(group->IsSelected());
    EXPECT_FALSE(knob->IsSelected());
}

TEST_F(PanelGroup, RenamingThroughItsTitleParameterRepaintsTheTitle) {
    open_group("Knobs");
    std::unique_ptr<GenericIterator<generic_parameter>> it(group->CreateParameterIterator());
    std::vector<generic_parameter*> params;
    for (it->First(); !it->IsDone(); it->Next()) params.push_back(it->CurrentItem());
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0]->GetName(), "Title");
    EXPECT_EQ(params[0]->GetValueText(), "Knobs");
    // Both pictures are compared in the title's rows alone, so a change elsewhere on the panel
    // would not pass for a repainted title. snapshot() pumps pending messages first, which is what
    // lets the repaint reach the second picture.
    const CBitmap before = snapshot();
    params[0]->SetValueText("Faders");
    EXPECT_EQ(group->GetTitle(), "Faders");
    const CBitmap after = snapshot();
    bool changed = false;
    for (int x = group_rect.left; x < group_rect.right; ++x)
        for (int y = group_rect.top; y < group_rect.top + face->TitleHeight(); ++y)
            changed |= before.GetPixel(x, y) != after.GetPixel(x, y);
    EXPECT_TRUE(changed);
}

TEST_F(PanelGroup, DocumentsUpToVersion40StoreNoTypeData) {
    // 40 and 41 stand on either side of the format change. The version goes into the description
    // for the builder and to load for the reader, and the two must agree.
    for (int version : {40, 41, 110000}) {
        SCOPED_TRACE(version);
        load(R"({"version": )" + std::to_string(version) + R"(, "patch": {"modules": [{"type": "Container",
            "modules": [{"type": "Panel Group", "title": "Old", "panel_rect": [1, 2, 30, 40]}]}]}})",
             version);
        auto* old = dynamic_cast<CPanelBox2*>(box->GetChildren().front());
        ASSERT_NE(old, nullptr);
        ASSERT_NE(old->GetModuleType(), nullptr);
        EXPECT_EQ(old->GetModuleType()->GetUniqueId(), "Panel Group");
        EXPECT_EQ(old->GetTitle(), "Old");
        EXPECT_EQ(old->GetRect(VIEW_PANEL), CRect(1, 2, 30, 40));
        // A group lives on the panel only, so its structure rectangle stays empty and it makes no
        // visual for that view.
        EXPECT_EQ(old->GetRect(VIEW_STRUCTURE), CRect());
        EXPECT_EQ(old->CreateVisual(VIEW_STRUCTURE), nullptr);
    }
    EXPECT_EQ(CPanelBox2().GetRect(VIEW_PANEL), CRect(0, 0, 200, 150));
    EXPECT_EQ(CPanelBox2().GetTitle(), "Group");
}

TEST_F(PanelGroup, ImagesThatLeaveNoEdgeDrawOnlyTheirCornersAndNoImageDrawsNothing) {
    // Line ends of 6 need 12 columns of an 11-pixel block, which leaves none for the edge between
    // them.
    const struct {
        const char* what;
        int block, thickness, end;
        bool image;
    } cases[] = {
        {"no thickness", 11, 0, 2, true},
        {"line ends as long as the block", 11, 3, 6, true},
        {"no image", 11, 3, 2, false},
    };
    qv::scoped_capture boxes; // the images the skins lack
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines_skin other(c.block, c.thickness, c.end, c.image);
        load(R"({"patch": {"modules": [{"type": "Container", "modules": [
            {"type": "Panel Group", "title": "G", "panel_rect": [20, 20, 140, 100]}]}]}})");
        // load has just put the kit's skin on the box, so the case's own skin must replace it
        // after that and before open_panel makes the faces.
        box->SetSkin(other.skin.get(), "test");
        open_panel(220, 160);
        const CBitmap b = snapshot();
        int corners = 0, edges = 0;
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x) {
                const uint32_t p = b.GetPixel(x, y);
                corners += p == face_skin::lines_corner;
                // In the second case the image does hold lines_side pixels, so a count of zero
                // shows that the side strips are left out along with the top and bottom ones.
                edges += p == face_skin::lines_edge || p == face_skin::lines_side;
            }
        EXPECT_EQ(edges, 0);
        EXPECT_EQ(corners > 0, c.image);
        // open_panel creates the window anew and insists on a single child, so each case removes
        // its view and window before the next one starts.
        window.Close();
        window.DeleteOwnedChildren();
        window.DestroyWindow();
    }
}

TEST_F(PanelGroup, AnOldPanelBoxOfAVersion9DocumentLoadsAsAGroupAtItsRectangle) {
    // The box among the plain objects of an early container's list, with a
    // stray object of another class that is no document object either.
    load(R"({"version": 9, "content": [{"object": {"class": "CContainer", "title": "Main", "children": [
        {"class": "CContainer", "title": "Panel", "children": [
          {"class": "CGraphicObject", "rect": [0, 0, 5, 5]},
          {"class": "CPanelBox", "leading": 3, "rect": [20, 20, 140, 100], "caption": "Knobs"}]}]}}]})",
         9);
    // The CGraphicObject does not become a child, which leaves the old box as the only one and
    // front() as the group.
    ASSERT_EQ(box->GetChildren().size(), 1u);
    group = dynamic_cast<CPanelBox2*>(box->GetChildren().front());
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->GetModuleType(), nullptr);
    EXPECT_EQ(group->GetModuleType()->GetUniqueId(), "Panel Group");
    EXPECT_EQ(group->GetTitle(), "Knobs");
    EXPECT_EQ(group->GetRect(VIEW_PANEL), group_rect);
    open_panel(220, 160);
    face = dynamic_cast<CPanelBoxWnd*>(face_of_object(group));
    ASSERT_NE(face, nullptr);
    const CRect f = frame_in_window();
    // The frame's bottom does not depend on the title's height, so this is always pixel (21, 98).
    EXPECT_EQ(snapshot().GetPixel(f.left, f.bottom - 1), face_skin::lines_corner);
}
