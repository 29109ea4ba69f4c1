#pragma once
// The document half of "Freq Analyser": the spectrum (1024 values, the
// engine fills the first 512 linear bins) and the 528 bands of 1/48 octave
// from 10 Hz that its engine half writes as levels (GetDisplayArray 0 and
// 1), drawn as a bright green trace over a dark green decibel grid and a
// frequency axis, logarithmic or linear by "Frequency Scale". Level 5 dB is
// the top edge, -70 dB the bottom; both arrays read -100 until the first
// analysis, a trace clipped at the bottom.
//
// UI thread, except the arrays' values (atomics the engine sets).

#include "engine/display_array.h"
#include "panel_modules/Ctl_SelfDrawing.h"

class Ctl_FreqAn : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_FreqAn)

public:
    static constexpr int spectrum_size = 1024, band_count = 528, shown_bins = 512;
    static constexpr float silence = -100.0f;
    // Rows further down than any widget: where a trace below it is drawn.
    static constexpr int lowest_row = 1000;

    explicit Ctl_FreqAn(Module_Info* type = nullptr);

    display_array* GetDisplayArray(int index) override;
    // The owner-drawn widget asks whether it shows: on the panel only.
    CVisualOb* CreateVisual(int view_kind) override;
    bool ShowsInView(int view_kind) override { return view_kind == VIEW_PANEL; }
    void Paint(CVisualOb* widget, CDC* dc) override;
    CSize GetSize() override { return {128, 50}; }

    // "1.5k" above 999 Hz, else whole hertz.
    static CString FormatFrequency(double hz);
    // The row of a level in a widget h high: 0 .. lowest_row, NaN at the bottom.
    static int LevelRow(float level, int h);
    // The axis' x of a frequency in a widget w wide.
    static int LogX(int hz, int w);
    static int LinearX(int hz, int w, double sample_rate);
    // The highest tick of the linear axis: a multiple of 5 kHz at most half
    // the rate; 0 (no axis) at a rate of 0 or less.
    static int LinearTop(double sample_rate);

    bool IsLogScale() const;
    // The sample rate of this module's own engine (the default without one).
    double SampleRate() const;

    float GetBin(int k) const { return spectrum_.get(static_cast<size_t>(k)); }
    float GetBand(int i) const { return bands_.get(static_cast<size_t>(i)); }
    void SetBin(int k, float level) { spectrum_.set(static_cast<size_t>(k), level); }
    void SetBand(int i, float level) { bands_.set(static_cast<size_t>(i), level); }

private:
    void PaintGrid(CDC* dc, int w, int h);
    // The level lines' labels, kept whole inside the face.
    void PaintGridLabels(CVisualOb* widget, CDC* dc, int h);
    // Where the level line k (0 dB, -20, -40, -60) lies.
    static int LevelLineY(int k, int h);
    void PaintAxis(CVisualOb* widget, CDC* dc, int w, int h);
    void PaintTrace(CDC* dc, int w, int h);

    display_array spectrum_{spectrum_size};
    display_array bands_{band_count};
};
