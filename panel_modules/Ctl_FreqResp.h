#pragma once
// The document half of "Freq Response Test": a table of ten response
// curves of 100 points (rows of 12 values, the first ten the heights of
// curves 0..9 in pixels from the bottom edge), which its engine half
// keeps (GetDisplayArray 0), drawn in bright green over a dark green
// cross. The engine half measures nothing, so the table stays at 0.
//
// UI thread, except the table's values (atomics any thread may set).

#include "engine/display_array.h"
#include "panel_modules/Ctl_SelfDrawing.h"

class Ctl_FreqResp : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_FreqResp)

public:
    static constexpr int points = 100, row_length = 12, curves = 10;

    explicit Ctl_FreqResp(Module_Info* type = nullptr);

    display_array* GetDisplayArray(int index) override { return index == 0 ? &table_ : nullptr; }
    // A value that is not finite counts as 0.
    void Paint(CVisualOb* widget, CDC* dc) override;
    CSize GetSize() override { return {100, 100}; }

    // Curve c's height at point j.
    float GetHeight(int j, int c) const { return table_.get(static_cast<size_t>(j * row_length + c)); }
    void SetHeight(int j, int c, float h) { table_.set(static_cast<size_t>(j * row_length + c), h); }

private:
    int PixelHeight(int j, int c) const;

    display_array table_{static_cast<size_t>(points * row_length)};
};
