#pragma once
// The document module of "Slider": a panel control whose value, a double
// kept per program in volts between "Lo Value" and "Hi Value", drives its
// DSP side (ug_slider). It converts between that value and the 0..1
// position widgets and host automation use. Button appearances read as
// whichever bound is nearer (Hi on a tie), on the UI side and, through the
// rule published below, on the engine's.
//
// Threads: the UI thread, except EngineSlotDouble (the engine's reads of
// the slots), which uses the snapping rule the UI thread publishes in
// atomics whenever "Appearance", "Lo Value" or "Hi Value" change.

#include "document/CControl.h"

#include <atomic>

class Ctl_Slider : public CControl {
    QV_DECLARE_SERIAL(Ctl_Slider)

public:
    explicit Ctl_Slider(Module_Info* type = nullptr);

    // The stored value, snapped for button appearances.
    double GetSlotDouble(int index) const override;
    // (v - lo) / (hi - lo) clamped to 0..1; 0 when lo equals hi.
    float GetValueNormalised() const override;
    // lo + (hi - lo) x into the current slot, unclamped.
    void SetValueNormalised(float x) override;
    // "%.3f" of lo + (hi - lo) x.
    CString TextForNormalised(float x) const override;
    // A change of the bounds moves every widget to the new position.
    void SendPlugValueToDsp(CPlug2* plug) override;
    // A wired input's range becomes "Lo Value" and "Hi Value".
    void SetRange(const pin_range& range) override;
    bool UsesMidiControllers() const override { return true; }
    // The host records the user's turns of it and hears of them.
    bool CanBeAutomated() const override { return true; }
    void Setup(bool loaded) override;
    ug_base* CreateDspObject() override;
    // The title, the widget of "Appearance" (tab order 1) and, unless
    // "Show Readout" is off, an edit box showing the value (tab order 2).
    void PopulateVisual(CVisualOb* visual) override;

    // From the plugs' value texts (non-numbers read as 0).
    double GetLo() const;
    double GetHi() const;
    int GetAppearance() const;

    // Appearances with a window widget rather than a skin image.
    enum : int { plain_slider = 0, plain_button = 6 };

protected:
    double EngineSlotDouble(int index) const override;

private:
    // Whichever bound is nearer, hi on a tie.
    static double Snap(double v, double lo, double hi);
    void PublishSnapRule();
    // The widget of an appearance, watching the slider; none for -1 and
    // unknown ones.
    CVisualOb* MakeWidget(int appearance);

    std::atomic<bool> engine_snaps_{false};
    std::atomic<double> engine_lo_{0.0};
    std::atomic<double> engine_hi_{10.0};
};
