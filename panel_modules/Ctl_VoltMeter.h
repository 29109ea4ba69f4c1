#pragma once
// The document half of "Volt Meter": a display control whose value is the
// reading of its engine half in volts, shown as text on black ("%.3f"
// below 1, "%.2f" below 100, else "%.1f"). A refresh takes the engine's
// display value, the square root of it in "AC RMS" mode (the engine keeps
// the mean square), times 10. It is a host output: listed after the other
// host parameters, never automated, every change reported.
//
// UI thread only; the engine's display value is an atomic it reads after
// "refr".

#include "document/CControl.h"

class Ctl_VoltMeter : public CControl {
    QV_DECLARE_SERIAL(Ctl_VoltMeter)

public:
    explicit Ctl_VoltMeter(Module_Info* type = nullptr);

    // The title, then a label showing the value text.
    void PopulateVisual(CVisualOb* visual) override;
    // Nothing without an engine object (the last reading stays) or for a
    // value that is not finite. Without a "Mode" plug the meter reads DC;
    // a negative mean square reads as 0.
    void Refresh() override;
    // The reading, whatever the slot.
    CString GetSlotText(int index) const override;
    bool IsHostOutput() const override { return true; }

    float GetReading() const { return reading_; }
    // The text of a reading.
    static CString ReadingText(float volts);

private:
    float reading_ = 0.0f;
};
