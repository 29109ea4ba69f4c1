// The wave shapers' editors: the curve text of the "shape" plug and the
// points read from it, drags that write it back, the formula editor that
// ignores them, both record versions, and the faces.
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel/CMyTextLabel2.h"
#include "panel/CPaintObject.h"
#include "panel_modules/Ctl_WaveShape.h"
#include "panel_modules/Ctl_WaveShape2.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Runs the two wave shaper editors through their texts, mouse handlers, stored records and painted
// faces. A curve text lists pairs in volts from -5 to 5, and the points read from it lie on a 0 to
// 100 grid with y growing downward: x is 50 + 10 V, y is 50 - 10 V. SetUp gives each test a fresh
// curve shaper and a 200 x 200 widget, so a grid unit is two pixels. Drags go through press, moves
// and release in that order, and the tests then check both the points and the text written back.
class WaveShape : public panel_rig {
protected:
    void SetUp() override {
        panel_rig::SetUp();
        shaper = add_as<Ctl_WaveShape>("WaveShaper");
        ASSERT_NE(shaper, nullptr);
        widget.SetRect(CRect(0, 0, 200, 200));
    }
    std::string text() const { return shaper->GetShapeText().str(); }
    // Presses at a point's pixel, moves by each step in turn, lets go.
    void drag(int point, std::vector<CPoint> moves) {
        // Default point 3 at grid (30, 70) is pressed at pixel (60, 140). The pixel is worked out
        // before the press, as the moves change the point itself.
        const wave_shape_point& p = shaper->GetPoints()[static_cast<size_t>(point)];
        CPoint at(static_cast<int>(p.x * 2.0f), static_cast<int>(p.y * 2.0f));
        shaper->OnLButtonDown(&widget, 0, at.x, at.y);
        // A failed ASSERT leaves only this helper: the calling test goes on, with the button still
        // down.
        ASSERT_EQ(shaper->GetSelected(), point);
        for (CPoint m : moves) {
            at.Offset(m.x, m.y);
            shaper->OnMouseMove(&widget, 0, at.x, at.y);
        }
        shaper->OnLButtonUp(&widget, 0, at.x, at.y);
    }
    float x_of(int point) const { return shaper->GetPoints()[static_cast<size_t>(point)].x; }
    float y_of(int point) const { return shaper->GetPoints()[static_cast<size_t>(point)].y; }

    Ctl_WaveShape* shaper = nullptr;
    CPaintObject widget; // a 200 x 200 face for the handlers
};

// Counts opening brackets, so "(0,0)(1,1)" gives 2; the numbers inside are not looked at.
int pairs_in(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '(';
    return n;
}

CBitmap paint_face(Ctl_WaveShape* m, int w, int h) {
    CBitmap picture;
    EXPECT_TRUE(picture.CreateSection(w, h));
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&picture);
    // Starts from black so that pixels the module leaves alone have a known colour in the picture.
    dc.FillSolidRect(CRect(0, 0, w, h), RGB(0, 0, 0));
    CPaintObject face;
    face.SetRect(CRect(0, 0, w, h));
    m->Paint(&face, &dc);
    // The picture is taken out of the DC before it is returned and before the DC goes.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    return picture;
}

} // namespace

TEST_F(WaveShape, ANewShaperHoldsTheIdentityAndAnEmptyTextGetsItBack) {
    EXPECT_EQ(text(), wave_shape_default_points);
    for (int i = 0; i < wave_shape_point_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(x_of(i), 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(y_of(i), 100.0f - 10.0f * static_cast<float>(i));
    }
    shaper->SetShapeText("");
    EXPECT_EQ(text(), wave_shape_default_points);
    // A short text leaves no older points behind: the engine plays none.
    shaper->SetShapeText("(1.0,2.0)(nan,x)");
    // 50 + 10 * 1 is 60, and 50 - 10 * 2 is 30.
    EXPECT_FLOAT_EQ(x_of(0), 60.0f);
    EXPECT_FLOAT_EQ(y_of(0), 30.0f);
    EXPECT_FLOAT_EQ(x_of(1), 50.0f) << "numbers that do not read are 0 V";
    EXPECT_FLOAT_EQ(y_of(1), 50.0f);
    // Points without a pair lie at grid (0, 0), which is not 0 V: that would be (50, 50).
    for (int i = 2; i < wave_shape_point_count; ++i) EXPECT_EQ(x_of(i) + y_of(i), 0.0f) << i;

    auto* formula = add_as<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->GetShapeText(), "5 * sin(x/PI)");
    formula->SetShapeText("");
    EXPECT_EQ(formula->GetShapeText(), "5 * sin(x/PI)");
}

TEST_F(WaveShape, DragsMoveHalfThePointersWayWithinTheNeighbours) {
    // Points 4 and 6 far from point 5.
    const char* wide = "(-5,-5)(-4.8,-4)(-4.6,-3)(-4.4,-2)(-4.2,-1)(0,0)(4.2,1)(4.4,2)(4.6,3)(4.8,4)(5,5)";
    // Moves are in pixels, x and y in grid units. 100 pixels are 50 units, and half of that takes
    // point 5 from 50 to 75, or 2.5 V. From the default text 150 pixels would lead to 87.5, but
    // the point stops one unit short of point 6, at 59 or 0.9 V. Twenty moves of one pixel add a
    // quarter unit each, 30 to 35, so the fractions must survive from move to move.
    const struct {
        const char* what;
        const char* start;
        int point;
        std::vector<CPoint> moves;
        float x, y;
        const char* pair; // the point's pair in the text written
    } cases[] = {
        {"100 pixels right on 200", wide, 5, {{100, 0}}, 75.0f, 50.0f, "(2.5,0.0)"},
        {"100 pixels up on 200", wide, 5, {{0, -100}}, 50.0f, 25.0f, "(0.0,2.5)"},
        {"far right stops before point 6", wave_shape_default_points, 5, {{150, 0}}, 59.0f, 50.0f, "(0.9,0.0)"},
        {"point 0 keeps its x", wave_shape_default_points, 0, {{60, -40}}, 0.0f, 90.0f, "(-5.0,-4.0)"},
        {"below the grid", wave_shape_default_points, 3, {{0, 160}}, 30.0f, 100.0f, "(-2.0,-5.0)"},
        {"point 10 keeps its x", wave_shape_default_points, 10, {{-80, 400}}, 100.0f, 100.0f, "(5.0,-5.0)"},
        {"slow moves add up", wave_shape_default_points, 3, std::vector<CPoint>(20, CPoint(1, 0)), 35.0f, 70.0f,
         "(-1.5,-2.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own text, so what the last drag moved does not carry over.
        shaper->SetShapeText(c.start);
        drag(c.point, c.moves);
        EXPECT_EQ(shaper->GetSelected(), -1);
        EXPECT_FLOAT_EQ(x_of(c.point), c.x);
        EXPECT_FLOAT_EQ(y_of(c.point), c.y);
        // A drag writes the whole text again: all eleven pairs must be there, not just the moved
        // one.
        EXPECT_EQ(pairs_in(text()), 11) << text();
        EXPECT_NE(text().find(c.pair), std::string::npos) << text();
    }
}

TEST_F(WaveShape, NeighboursStoredOutOfOrderStillHoldThePointBetweenThem) {
    // Point 4 right of point 6.
    shaper->SetShapeText("(-5,-5)(-4,-4)(-3,-3)(-2,-2)(2,-1)(0,0)(-1,1)(2,2)(3,3)(4,4)(5,5)");
    // The usual limits, point 4's x + 1 and point 6's x - 1, come out as 71 and 39 here, so the
    // smaller one has to serve as the lower limit. 80 pixels left would take the point from 50 to
    // 30.
    drag(5, {{-80, 0}});
    EXPECT_FLOAT_EQ(x_of(5), 39.0f) << "point 6's x - 1 .. point 4's x + 1";
    // Starts from 39, where the first drag left the point; 160 pixels right would lead to 79.
    drag(5, {{160, 0}});
    EXPECT_FLOAT_EQ(x_of(5), 71.0f);
}

TEST_F(WaveShape, APressBesideEveryPointSelectsNone) {
    // This pixel is grid (55, 40). The nearest point is 6 at (60, 40), ten pixels to the right,
    // which is already too far to be taken.
    shaper->OnLButtonDown(&widget, 0, 110, 80);
    EXPECT_EQ(shaper->GetSelected(), -1);
    // With no point held, a move must not write the text.
    shaper->OnMouseMove(&widget, 0, 150, 80);
    shaper->OnLButtonUp(&widget, 0, 150, 80);
    EXPECT_EQ(text(), wave_shape_default_points);
    // Where points 4 and 5 overlap the higher one wins.
    shaper->SetShapeText("(-5,-5)(-4,-4)(-3,-3)(-2,-2)(-1,-1)(-1,-1)(1,1)(2,2)(3,3)(4,4)(5,5)");
    // Both points are at grid (40, 60), which is this pixel.
    shaper->OnLButtonDown(&widget, 0, 80, 120);
    EXPECT_EQ(shaper->GetSelected(), 5);
    shaper->OnLButtonUp(&widget, 0, 80, 120);
}

TEST_F(WaveShape, TheFormulaEditorIgnoresDrags) {
    auto* formula = add_as<Ctl_WaveShape2>("WaveShaper2");
    ASSERT_NE(formula, nullptr);
    // The curve editor would read two points from this text; here it has to come through the drag
    // unchanged.
    formula->SetShapeText("(0,0)(1,1)");
    formula->OnLButtonDown(&widget, 0, 100, 50);
    formula->OnMouseMove(&widget, 0, 150, 20);
    formula->OnLButtonUp(&widget, 0, 150, 20);
    EXPECT_EQ(formula->GetShapeText(), "(0,0)(1,1)");
}

TEST_F(WaveShape, BothRecordVersionsLoad) {
    for (int version : {95270, 95271}) {
        SCOPED_TRACE(version);
        // The raw strings need the delimiter j because the shape value ends in a bracket and a
        // quote, which would close a plain one.
        load(R"j({"version": )j" + std::to_string(version) + R"j(, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Top",
          "modules": [{"id": "w", "type": "WaveShaper", "title": "Curve", "panel_rect": [8, 6, 108, 122],
                       "values": {"shape": "(-5,5)(5,-5)"}},
                      {"id": "f", "type": "WaveShaper2", "title": "Formula", "values": {"shape": "x * 0.5"}}]}]}})j",
             version);
        auto* stored = dynamic_cast<Ctl_WaveShape*>(module_titled("Curve"));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetShapeText(), "(-5,5)(5,-5)");
        EXPECT_FLOAT_EQ(stored->GetPoints()[1].x, 100.0f);
        // The older version does not take panel_rect and has a 10 x 10 rectangle at the origin;
        // the newer one takes it as stored. The shape values load from both.
        EXPECT_EQ(stored->GetRect(VIEW_PANEL), version < 95271 ? CRect(0, 0, 10, 10) : CRect(8, 6, 108, 122));
        auto* formula = dynamic_cast<Ctl_WaveShape2*>(module_titled("Formula"));
        ASSERT_NE(formula, nullptr);
        EXPECT_EQ(formula->GetShapeText(), "x * 0.5");
    }
}

TEST_F(WaveShape, TheFacesDrawGridCurvesAndTheFormulasLabel) {
    shaper->SetShapeText("(-5.0,-5.0)(-4.0,-4.5)(-3.0,-3.8)(-2.0,-3.0)(-1.0,-1.8)(0.0,0.0)(1.0,1.8)(2.0,3.0)"
                         "(3.0,3.8)(4.0,4.5)(5.0,5.0)");
    // The selected point's value stands at the top left while it is held.
    shaper->OnLButtonDown(&widget, 0, 140, 40);
    ASSERT_EQ(shaper->GetSelected(), 7);
    qv::gui::test::expect_golden(paint_face(shaper, 200, 100), "wave_shape_face");
    shaper->OnLButtonUp(&widget, 0, 140, 40);

    auto* formula = add_as<Ctl_WaveShape2>("WaveShaper2", 120, 4);
    ASSERT_NE(formula, nullptr);
    open_panel(240, 150);
    CPaintObject* face = face_of(formula);
    ASSERT_NE(face, nullptr);
    auto* label = find_one<CMyTextLabel3>(face);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text().GetValue(), "5 * sin(x/PI)");
    ASSERT_NE(find_one<CMyOwnerDrawn>(face), nullptr);
    // Taken before the edit below, so that the picture holds the default formula.
    qv::gui::test::expect_golden(snapshot(), "wave_shape_panel");
    // The label edits the plug's text.
    label->Text().SetValue("x");
    EXPECT_EQ(formula->GetShapeText(), "x");
}
