// Polylines and wire views: the tolerance hit test, routes with and without
// stubs, following a moved plug, going with the wire, and the colours a
// wire is drawn in.
#include "panel/CLineWnd.h"
#include "panel/MultiLine.h"
#include "tests/document/plugs_fixture.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/visual_fixture.h"

#include "framework/gui/window_manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace plug_test;

namespace {

// Takes the structure view's kind, the same kind the route test uses when it asks the wire for its
// rect.
struct structure_root : visual_test::recording_root {
    int GetViewKind() override { return VIEW_STRUCTURE; }
};

// Each test starts with two modules and one audio wire from a to b. No view exists until show()
// makes one, so a test can change the wiring first.
struct PanelWireView : ::testing::Test {
    void SetUp() override {
        register_test_types();
        a = box.add("Plug Test");
        b = box.add("Plug Test");
        wire = pin(a, AUDIO_OUT)->ConnectTo(pin(b, AUDIO_IN));
        ASSERT_NE(wire, nullptr);
    }
    // Places both plug ends before the view is made and opened, so the first route already uses
    // them. Both ends get the same y, which makes an unfolded route a horizontal line.
    CLineWnd* show(int out_x, int in_x, int y = 50) {
        pin(a, AUDIO_OUT)->SetWirePoint(out_x, y);
        pin(b, AUDIO_IN)->SetWirePoint(in_x, y);
        auto* line = new CLineWnd(wire);
        root.AdoptChild(line, false);
        line->Open();
        return line;
    }
    // Points in the root's coordinates.
    static std::vector<CPoint> route(CLineWnd* line) {
        // A line keeps its points relative to its own rect. Adding the corner brings them back to
        // the numbers given to SetWirePoint: (3, 7) in a rect at (97, 43) is (100, 50).
        std::vector<CPoint> out;
        for (CPoint p : line->GetPoints()) out.push_back(p + line->GetRect().TopLeft());
        return out;
    }
    // Members are destroyed in reverse order, so root goes before the box.
    test_container box;
    structure_root root;
    CUG* a = nullptr;
    CUG* b = nullptr;
    CLine2* wire = nullptr;
};

} // namespace

// The diagonal rows measure the distance at right angles: one pixel straight below a 45-degree
// line is about 0.7 away and two are about 1.4. The zero-length row probes the very point the
// segment stands on and still misses.
TEST(PanelMultiLine, HitsWithinHalfThePenAroundEachSegment) {
    struct row {
        const char* what;
        int width;
        std::vector<CPoint> points;
        // Fitting puts the leftmost point at x = 3 and the topmost at y = 7. So 3 + 42 is two
        // pixels past an end at 40, and 7 + 3 is three pixels below a horizontal line.
        CPoint probe; // own coordinates after fitting
        bool hit;
    } rows[] = {
        {"2 px from a 2-px line", 2, {{0, 0}, {40, 0}}, {10, 7 + 2}, true},
        {"3 px from a 2-px line", 2, {{0, 0}, {40, 0}}, {10, 7 + 3}, false},
        {"past the end within tolerance", 2, {{0, 0}, {40, 0}}, {3 + 42, 7}, true},
        {"past the end beyond it", 2, {{0, 0}, {40, 0}}, {3 + 43, 7}, false},
        {"diagonal, 0.7 px off", 1, {{0, 0}, {20, 20}}, {3 + 10, 7 + 11}, true},
        {"diagonal, 1.4 px off", 1, {{0, 0}, {20, 20}}, {3 + 10, 7 + 12}, false},
        {"second segment", 1, {{0, 0}, {20, 0}, {20, 30}}, {3 + 21, 7 + 20}, true},
        {"zero-length segment", 4, {{5, 5}, {5, 5}}, {3, 7}, false},
        {"outside the client rect", 8, {{0, 0}, {40, 0}}, {10, -1}, false},
    };
    for (const row& r : rows) {
        MultiLine m;
        m.SetWidth(r.width);
        m.SetStartPoint(r.points[0].x, r.points[0].y);
        for (size_t i = 1; i < r.points.size(); ++i) m.AddPoint(r.points[i].x, r.points[i].y);
        // Has to come before the hit test, since the probes count from the fitted rect.
        m.FitToPoints();
        EXPECT_EQ(m.HitTest(r.probe), r.hit) << r.what;
    }
}

TEST(PanelMultiLine, FitsItsRectAroundThePointsWhereverItStands) {
    MultiLine m;
    m.FitToPoints(); // nothing to fit
    EXPECT_EQ(m.GetRect(), CRect());
    m.SetRect(CRect(100, 200, 110, 210));
    m.SetStartPoint(10, 20);
    m.AddPoint(30, 20);
    m.FitToPoints();
    // The points are relative to the old corner, so (10, 20) stands at (110, 220) in the parent.
    // The margins are 3 at the sides and 7 above and below: 110 - 3 = 107, 220 - 7 = 213, 130 + 3
    // = 133, 220 + 7 = 227.
    EXPECT_EQ(m.GetRect(), CRect(107, 213, 133, 227)); // 14 tall: a horizontal line
    EXPECT_EQ(m.GetPoints(), (std::vector<CPoint>{{3, 7}, {23, 7}}));
    // A second fit must change nothing, or the margins would grow with each call.
    m.FitToPoints(); // already fitted
    EXPECT_EQ(m.GetRect(), CRect(107, 213, 133, 227));
    EXPECT_EQ(m.GetLayer(), 0);
}

// A gap of 21 pixels is drawn straight, while one of 20 gets a 10-pixel stub at both ends. The
// later routes come from moving the plug alone; the test never tells the line to update.
TEST_F(PanelWireView, RoutesStraightOrFoldsWithStubs) {
    CLineWnd* line = show(100, 121);
    EXPECT_EQ(route(line), (std::vector<CPoint>{{100, 50}, {121, 50}}));
    EXPECT_EQ(line->GetRect(), CRect(97, 43, 124, 57));
    EXPECT_EQ(wire->GetRect(VIEW_STRUCTURE), line->GetRect()) << "the wire keeps the view's rect";

    pin(b, AUDIO_IN)->SetWirePoint(120, 50); // a plug moved: code 35
    // With a gap of exactly 20 the two stubs meet, so (110, 50) appears twice.
    EXPECT_EQ(route(line), (std::vector<CPoint>{{100, 50}, {110, 50}, {110, 50}, {120, 50}}));

    pin(b, AUDIO_IN)->SetWirePoint(60, 80); // behind the output
    // The output's stub still runs right to 110 and the input's still arrives from the left, from
    // 50 to 60, with a slanting leg between them.
    EXPECT_EQ(route(line), (std::vector<CPoint>{{100, 50}, {110, 50}, {50, 80}, {60, 80}}));
}

// A gap of 100 would be straight for a single wire. The shared input adds a stub from 190 to 200,
// and the output, which has one wire, gets none.
TEST_F(PanelWireView, ASecondWireIntoTheInputGivesAnEndStub) {
    CUG* c = box.add("Plug Test");
    ASSERT_NE(pin(c, AUDIO_OUT)->ConnectTo(pin(b, AUDIO_IN)), nullptr);
    CLineWnd* line = show(100, 200);
    EXPECT_EQ(route(line), (std::vector<CPoint>{{100, 50}, {190, 50}, {200, 50}}));
}

TEST_F(PanelWireView, GoesWithItsWire) {
    show(100, 200);
    // Without this check the empty list below would also pass if no view had been added.
    ASSERT_EQ(root.children.size(), 1u);
    delete wire;
    EXPECT_TRUE(root.children.empty());
}

namespace {

struct structure_window : visual_test::root_window {
    int GetViewKind() override { return VIEW_STRUCTURE; }
};

class PanelWireColours : public qv::gui::test::gui_test {
protected:
    void SetUp() override {
        gui_test::SetUp();
        register_test_types();
        a = box.add("Plug Test");
        b = box.add("Plug Test");
        wire = pin(a, AUDIO_OUT)->ConnectTo(pin(b, AUDIO_IN));
        ASSERT_NE(wire, nullptr);
        pin(a, AUDIO_OUT)->SetWirePoint(10, 20);
        pin(b, AUDIO_IN)->SetWirePoint(90, 20);
        // The window must exist before the line is adopted and opened in it.
        ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(0, 0, 100, 40), WS_POPUP | WS_VISIBLE));
        w.Open();
        auto* line = new CLineWnd(wire);
        w.AdoptChild(line, false);
        line->Open();
    }
    void TearDown() override {
        w.Close();
        gui_test::TearDown();
    }
    // Whether the middle column of the wire shows the colour.
    bool drawn_in(COLORREF c) {
        // Invalidating and then pumping gets the window repainted, so the snapshot shows the
        // current state and not the one before.
        w.CWndOb::Invalidate(false);
        qv::gui::pump();
        const CBitmap shot = qv::gui::snapshot(w.GetSafeHwnd());
        // The wire runs level at y = 20 from x = 10 to 90, so column 50 crosses its middle and the
        // rows reach three pixels to either side.
        for (int y = 17; y <= 23; ++y)
            if (shot.GetPixel(50, y) == qv::gui::pixel_from_colour(c)) return true;
        return false;
    }
    test_container box;
    structure_window w;
    CUG* a = nullptr;
    CUG* b = nullptr;
    CLine2* wire = nullptr;
};

} // namespace

// The steps build on each other: b is still selected when the wire is marked, so red must win over
// the highlight as well as over the plain colour.
TEST_F(PanelWireColours, DataTypeColourHighlightedWithAModuleAndRedWhenMarked) {
    const rgb_colour normal = CPlug2::GetDatatypeColour(DT_AUDIO, false);
    const rgb_colour lit = CPlug2::GetDatatypeColour(DT_AUDIO, true);
    EXPECT_TRUE(drawn_in(RGB(normal.r, normal.g, normal.b)));
    b->SetSelected(true, false);
    EXPECT_TRUE(drawn_in(RGB(lit.r, lit.g, lit.b))) << "the destination's module is selected";
    wire->Mark();
    EXPECT_TRUE(drawn_in(RGB(255, 0, 0)));
}
