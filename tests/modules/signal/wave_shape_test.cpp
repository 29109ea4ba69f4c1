#include "modules/signal/Evaluator.h"
#include "modules/signal/wave_shape_curve.h"
#include "modules/signal/wave_shape_text.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <string>

namespace {

using table_array = std::array<float, wave_shape_table_size>;

table_array filled(float v) {
    table_array t;
    t.fill(v);
    return t;
}

// Volts in, volts out, through a built table.
float shape_volts(const table_array& t, float volts) {
    return wave_shape_sample(t.data(), volts * 0.1f) * 10.0f;
}

TEST(SignalWaveShapeText, DefaultPointsAreTheIdentityGrid) {
    wave_shape_point pts[wave_shape_point_count];
    EXPECT_EQ(parse_wave_shape_points(pts, wave_shape_default_points), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, i * 10.0f) << i;
        EXPECT_FLOAT_EQ(pts[i].y, 100.0f - i * 10.0f) << i;
    }
    EXPECT_STREQ(wave_shape_default_formula, "5 * sin(x/PI)");
}

TEST(SignalWaveShapeText, PointTextsOddAndShort) {
    struct point_case {
        const char* text;
        int stored;
        wave_shape_point first;
    };
    const point_case cases[] = {
        {"", 0, {7, 7}},
        {"no points here", 0, {7, 7}},
        {"(1.0,2.0", 0, {7, 7}},     // unclosed
        {"(1.0)(2,3)", 1, {60, 20}}, // "(" "," ")" in turn: x from "1.0)(2", y "3"
        {"(abc,-5)", 1, {50, 100}},  // not a number reads as 0
        {"( 2.5 , 1e0 )", 1, {75, 40}},
        {"(inf,nan)", 1, {50, 50}},  // not finite reads as 0
        {"(1e39,-1e39)", 1, {0, 0}}, // beyond a float
    };
    for (const point_case& c : cases) {
        wave_shape_point pts[3] = {{7, 7}, {7, 7}, {7, 7}};
        EXPECT_EQ(parse_wave_shape_points(pts, c.text), c.stored) << c.text;
        EXPECT_FLOAT_EQ(pts[0].x, c.first.x) << c.text;
        EXPECT_FLOAT_EQ(pts[0].y, c.first.y) << c.text;
        EXPECT_FLOAT_EQ(pts[2].x, 7.0f) << "unreached points keep their values: " << c.text;
    }
    // Never more than the array holds.
    wave_shape_point two[2] = {};
    EXPECT_EQ(parse_wave_shape_points(two, "(0,0)(1,1)(2,2)(3,3)"), 2);
    EXPECT_FLOAT_EQ(two[1].x, 60.0f);
}

TEST(SignalWaveShapeText, FormulaThroughTheCallersEvaluator) {
    Evaluator ev;
    EXPECT_DOUBLE_EQ(evaluate_wave_shape_formula(ev, "x*x", 3.0), 9.0);
    EXPECT_NEAR(evaluate_wave_shape_formula(ev, wave_shape_default_formula, M_PI * M_PI / 2), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ(evaluate_wave_shape_formula(ev, "", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(evaluate_wave_shape_formula(ev, "x + $", 2.0), 2.0) << "what the evaluation reached";
    // Cut to 199 characters: 100 of the 150 "x+" terms.
    std::string longer;
    for (int i = 0; i < 150; ++i) longer += "x+";
    EXPECT_DOUBLE_EQ(evaluate_wave_shape_formula(ev, longer.c_str(), 1.0), 100.0);
}

TEST(SignalWaveShapeCurve, IdentityPointsPassMinusFiveToFiveVolts) {
    // Each segment's slope is taken from its first whole table index, which
    // leaves the drawn curve up to about 15 mV below its points.
    table_array t = filled(9.0f);
    build_points_curve(t, CString(wave_shape_default_points));
    for (float v = -5.0f; v <= 5.0f; v += 0.125f) EXPECT_NEAR(shape_volts(t, v), v, 0.02f) << v;
    EXPECT_NEAR(shape_volts(t, 7.0f), 5.0f, 0.02f);
    EXPECT_NEAR(shape_volts(t, -9.0f), -5.0f, 0.02f);
    EXPECT_EQ(wave_shape_sample(t.data(), 0.0f), t[256]);
    EXPECT_EQ(t[513], 0.0f) << "cleared before the fill";
    EXPECT_EQ(shape_volts(t, NAN), t[0] * 10.0f);
}

TEST(SignalWaveShapeCurve, PointsCurveClearsWhatItDoesNotReach) {
    table_array t = filled(9.0f);
    build_points_curve(t, CString("(-5,-5)(0,0)")); // the other nine points are (0,0)
    EXPECT_NEAR(t[0], -0.5f, 1e-4f);
    EXPECT_NEAR(t[255], -0.5f + 255.0f / 512.0f, 1e-3f);
    for (int i = 256; i < wave_shape_table_size; ++i) ASSERT_EQ(t[i], 0.0f) << i;
}

TEST(SignalWaveShapeCurve, WildPointsStayInsideTheTable) {
    // Points left of -5 V, out of order, huge: the fill must stay in bounds
    // (the sanitizer build checks) and finite.
    const char* texts[] = {"(-5,0)(-9,0)(5,5)", "(5,5)(-5,-5)(4,1)(-20,3)",
                           "(1e30,1e30)(-1e30,1)(3e38,-3e38)"};
    for (const char* text : texts) {
        table_array t = filled(9.0f);
        build_points_curve(t, CString(text));
        for (float v : t) ASSERT_TRUE(std::isfinite(v)) << text;
    }
}

TEST(SignalWaveShapeCurve, FormulaCurve) {
    Evaluator ev;
    table_array t = filled(9.0f);
    build_formula_curve(t, ev, "x*x");
    EXPECT_NEAR(shape_volts(t, 2.0f), 4.0f, 1e-3f);
    EXPECT_NEAR(shape_volts(t, 5.0f), 25.0f, 1e-3f);
    EXPECT_NEAR(shape_volts(t, -3.0f), 9.0f, 1e-3f);
    EXPECT_EQ(t[513], 0.0f);

    // Values that are not finite become 0.
    build_formula_curve(t, ev, "sqrt(x) + 1/(x - 5)^0 * log(x*x)*0");
    EXPECT_EQ(t[0], 0.0f);   // sqrt(-5)
    EXPECT_EQ(t[256], 0.0f); // log(0) * 0
    EXPECT_NEAR(shape_volts(t, 4.0f), 2.0f, 1e-3f);
    build_formula_curve(t, ev, "exp(1000)");
    for (float v : t) ASSERT_EQ(v, 0.0f);

    // A formula with an error gives what each evaluation reached.
    build_formula_curve(t, ev, "$");
    for (float v : t) ASSERT_EQ(v, 0.0f);
}

} // namespace
