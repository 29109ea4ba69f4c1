// The analyser's face: its arrays handed to the engine half, the labels,
// rows and axes it draws, and its place on the panel.
#include "framework/gui/CBitmap.h"
#include "framework/gui/CDC.h"
#include "modules/meters/ug_freq_anal.h"
#include "panel/CPaintObject.h"
#include "panel_modules/Ctl_FreqAn.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace panel_module_test;

namespace {

constexpr uint32_t analyser_trace = 0x00FF00, analyser_grid = 0x005000;

class FreqAnFace : public engine_panel_rig {
protected:
    void SetUp() override {
        engine_panel_rig::SetUp();
        analyser = add_as<Ctl_FreqAn>("Freq Analyser");
        ASSERT_NE(analyser, nullptr);
    }
    void set_scale(const char* text) { analyser->FindPlugByName("Frequency Scale")->SetValueText(text); }
    // The face painted into a w x h widget at the top left of a black
    // picture 20 pixels larger each way.
    CBitmap paint(int w, int h) {
        CBitmap picture;
        EXPECT_TRUE(picture.CreateSection(w + 20, h + 20));
        CDC dc;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        dc.SelectObject(&picture);
        dc.FillSolidRect(CRect(0, 0, w + 20, h + 20), RGB(0, 0, 0));
        CPaintObject widget;
        widget.SetRect(CRect(0, 0, w, h));
        analyser->Paint(&widget, &dc);
        dc.SelectObject(static_cast<CBitmap*>(nullptr));
        return picture;
    }
    static int count(const CBitmap& b, uint32_t colour, CRect area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += b.GetPixel(x, y) == colour;
        return n;
    }
    // The topmost row of that colour in column x; -1 when there is none.
    static int top_of(const CBitmap& b, uint32_t colour, int x, int h) {
        for (int y = 0; y < h; ++y)
            if (b.GetPixel(x, y) == colour) return y;
        return -1;
    }
    Ctl_FreqAn* analyser = nullptr;
};

} // namespace

TEST(FreqAnLabels, KiloHertzLoseATrailingPointZero) {
    const struct {
        double hz;
        const char* text;
    } cases[] = {{1500, "1.5k"}, {1000, "1k"}, {900, "900"}, {20000, "20k"}, {19000, "19k"}, {999, "999"}, {20, "20"}};
    for (const auto& c : cases) EXPECT_EQ(Ctl_FreqAn::FormatFrequency(c.hz), c.text) << c.hz;
}

TEST(FreqAnLabels, RowsAreHeldInsideZeroToOneThousand) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float level;
        int row;
    } cases[] = {{5.0f, 0},      {0.0f, 3},       {-70.0f, 50},    {-100.0f, 70}, {20.0f, 0},
                 {1.0e30f, 0},   {inf, 0},        {-1.0e30f, 1000}, {-inf, 1000}, {nan, 1000},
                 {-1494.0f, 999}, {-1496.0f, 1000}};
    for (const auto& c : cases) EXPECT_EQ(Ctl_FreqAn::LevelRow(c.level, 50), c.row) << c.level;
}

TEST(FreqAnLabels, AxesPlaceTheirTicks) {
    EXPECT_EQ(Ctl_FreqAn::LogX(1000, 528), 319);
    EXPECT_EQ(Ctl_FreqAn::LogX(10, 528), 0);
    EXPECT_EQ(Ctl_FreqAn::LinearTop(44100), 20000);
    EXPECT_EQ(Ctl_FreqAn::LinearTop(48000), 20000);
    EXPECT_EQ(Ctl_FreqAn::LinearTop(96000), 45000);
    for (double rate : {0.0, -44100.0, 9999.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(Ctl_FreqAn::LinearTop(rate), 0) << rate;
    EXPECT_EQ(Ctl_FreqAn::LinearX(20000, 128, 44100), 116);
}

TEST_F(FreqAnFace, TheEngineHalfFillsTheArraysItIsHanded) {
    EXPECT_EQ(analyser->GetSize(), CSize(128, 50));
    EXPECT_EQ(analyser->GetDisplayArray(0)->size(), 1024u);
    EXPECT_EQ(analyser->GetDisplayArray(1)->size(), 528u);
    EXPECT_EQ(analyser->GetDisplayArray(2), nullptr);
    for (int i : {0, 527}) EXPECT_EQ(analyser->GetBand(i), -100.0f);
    for (int k : {0, 1023}) EXPECT_EQ(analyser->GetBin(k), -100.0f);
    ASSERT_NE(dynamic_cast<ug_freq_anal*>(build(analyser)), nullptr);
    start();
    run(2048);
    // Silence reads the analyser's floor, well above -100.
    EXPECT_EQ(analyser->GetBand(100), ug_freq_anal::band_floor());
    EXPECT_NE(analyser->GetBin(511), -100.0f);
    EXPECT_EQ(analyser->GetBin(512), -100.0f) << "the engine fills the first 512 only";
}

TEST_F(FreqAnFace, BeforeAnyAnalysisTheTraceLiesBelowTheBottomEdge) {
    for (const char* scale : {"0", "1"}) {
        SCOPED_TRACE(scale);
        set_scale(scale);
        const CBitmap b = paint(128, 50);
        EXPECT_EQ(count(b, analyser_trace, CRect(0, 0, 128, 50)), 0);
        // The level grid: 0, -20, -40 and -60 dB from x = 15 to the right
        // edge (the labels of the axis cover the top line's right part, and
        // the -60 label, kept whole inside the face, the bottom line's
        // start).
        for (int y : {3, 17, 30, 43}) {
            EXPECT_EQ(b.GetPixel(y == 43 ? 40 : 15, y), analyser_grid) << y;
            if (y > 3) {
                EXPECT_EQ(b.GetPixel(127, y), analyser_grid) << y;
            }
            EXPECT_NE(b.GetPixel(14, y), analyser_grid) << y;
        }
    }
}

TEST_F(FreqAnFace, LogBandsDrawOnePerColumnAtW528WithTheKiloHertzTickAt319) {
    set_scale("1");
    for (int i = 0; i < Ctl_FreqAn::band_count; ++i) analyser->SetBand(i, i == 319 ? 5.0f : -40.0f);
    const CBitmap b = paint(528, 75);
    // -40 dB is row 45; band 319 peaks at the top edge.
    EXPECT_EQ(top_of(b, analyser_trace, 200, 75), 45);
    EXPECT_EQ(top_of(b, analyser_trace, 319, 75), 0);
    EXPECT_EQ(b.GetPixel(318, 45), analyser_trace);
    // The 1 kHz tick is labelled: its line runs from the bottom up to the
    // label's foot; the 900 Hz tick beside it is a short one.
    EXPECT_EQ(b.GetPixel(319, 74), analyser_grid);
    EXPECT_EQ(b.GetPixel(319, 60), analyser_grid);
    EXPECT_NE(b.GetPixel(318, 74), analyser_grid);
    EXPECT_NE(b.GetPixel(320, 74), analyser_grid);
    const int short_tick = Ctl_FreqAn::LogX(900, 528);
    EXPECT_EQ(short_tick, 312);
    EXPECT_EQ(b.GetPixel(short_tick, 74), analyser_grid);
    EXPECT_NE(b.GetPixel(short_tick, 60), analyser_grid);
}

TEST_F(FreqAnFace, LinearTicksFollowTheEnginesRateAndVanishAtRateZero) {
    set_scale("0");
    for (int k = 0; k < Ctl_FreqAn::shown_bins; ++k) analyser->SetBin(k, -40.0f);
    auto bottom_ticks = [&](const CBitmap& b) { return count(b, analyser_grid, CRect(0, 49, 128, 50)); };
    engine.engine.SetSampleRate(44100);
    CBitmap b = paint(128, 50);
    // 20 kHz is the highest tick, labelled; 21 kHz would be right of it.
    EXPECT_EQ(b.GetPixel(116, 49), analyser_grid);
    EXPECT_EQ(b.GetPixel(116, 25), analyser_grid);
    EXPECT_EQ(count(b, analyser_grid, CRect(117, 44, 128, 50)), 0);
    EXPECT_EQ(bottom_ticks(b), 20);
    EXPECT_EQ(top_of(b, analyser_trace, 64, 50), 30);

    engine.engine.SetSampleRate(96000);
    EXPECT_EQ(bottom_ticks(paint(128, 50)), 45);
    for (double rate : {0.0, -1.0}) {
        engine.engine.SetSampleRate(rate);
        b = paint(128, 50);
        EXPECT_EQ(bottom_ticks(b), 0) << rate;
        EXPECT_EQ(top_of(b, analyser_trace, 64, 50), 30) << "the trace stays";
    }
}
