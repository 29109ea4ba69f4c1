#pragma once
// The document halves of "LED Indicator" and "Peak Meter": display
// controls whose value is what their engine half shows. A refresh copies
// the engine's display value (0..100) as a reading of 0..1 into the one
// slot and tells every watcher, the host too; the face is one skinned
// image ("led", "bar_graph1") that follows the reading and takes no
// clicks. Both are host outputs: listed after the other host parameters,
// never automated, every change reported.
//
// UI thread only; the engine's display value is an atomic it reads after
// "refr".

#include "document/CControl.h"
#include "framework/CString.h"

class Ctl_LED : public CControl {
    QV_DECLARE_SERIAL(Ctl_LED)

public:
    explicit Ctl_LED(Module_Info* type = nullptr);

    // The title, then the image bound to the reading.
    void PopulateVisual(CVisualOb* visual) override;
    // The engine's display value x 0.01; nothing without an engine object
    // (the last reading stays) or for a value that is not finite.
    void Refresh() override;
    // The reading.
    float GetValueNormalised() const override { return reading_; }
    bool IsHostOutput() const override { return true; }

    float GetReading() const { return reading_; }

protected:
    Ctl_LED(Module_Info* type, const char* image_name);

private:
    const char* image_name_;
    float reading_ = 0.0f;
};

class Ctl_PeakMeter : public Ctl_LED {
    QV_DECLARE_SERIAL(Ctl_PeakMeter)

public:
    explicit Ctl_PeakMeter(Module_Info* type = nullptr);
};
