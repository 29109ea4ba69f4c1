#pragma once
// The panel side of "Patch Parameter - Level Out": the level its engine
// half (ug_param_float_out) measures, shown as a parameter the host reads
// but never automates (listed after the others, every change reported):
// "Scaled Value" in volts or decibels ("Scale"), its 0..1 position
// "Unscaled Value" between "Lo Value" and "Hi Value" (or on the VU
// stretch curve) for meter widgets, and the control's one value slot. The
// level arrives on "refr" refreshes; its value never goes to the engine.
// While a patch is being read a restored position leaves the restored
// value as it is.
//
// UI thread only (Refresh reads one float the engine writes).

#include "panel_modules/ui_control2.h"

class ui_param_float_out : public ui_control2 {
    QV_DECLARE_SERIAL(ui_param_float_out)

public:
    enum feature : int { ft_unscaled, ft_scaled, ft_hi, ft_lo, ft_scale, ft_short_name, ft_long_name };
    enum scale : int { scale_volts, scale_db, scale_vu_stretch };
    static constexpr float silence_db = -150.0f;
    // What the engine half publishes before it has measured anything.
    static constexpr float nothing_published = -1000.0f;

    explicit ui_param_float_out(Module_Info* type = nullptr);

    bool GetFeature(int index, feature_description& d) override;
    void OnFeatureChanged(generic_variable* v) override;
    // The published level into "Scaled Value", then the widgets redraw.
    void Refresh() override;
    // The slot's value between the "Lo Value" and "Hi Value" plugs, kept to
    // 0..1 (0 when they are equal).
    float GetValueNormalised() const override;
    void SendValueToDsp() override {}
    bool IsHostOutput() const override { return true; }

    // Level in dB to position: -20 gives 0, -3 0.4, +3 1.0, with no upper
    // bound.
    static float vu_stretch(float db);
    // A published level (1.0 is 10 V) in a scale: volts, else dB (+10 at
    // 1.0, -150 below 1e-8). One that is not finite, or nothing published
    // yet, is silence.
    static float scaled_level(float level, int scale);

    variable_addin<float, MetaData_float>& Unscaled() { return unscaled_; }
    variable_addin<float, MetaData_float>& Scaled() { return scaled_; }

private:
    int Scale() const { return scale_.GetValue(); }

    variable_addin<float, MetaData_float> unscaled_{this};
    variable_addin<float, MetaData_float> scaled_{this};
    variable_addin<float, MetaData_float> hi_{this};
    variable_addin<float, MetaData_float> lo_{this};
    variable_addin<short, MetaData_enum> scale_{this};
    bool writing_ = false;
};
