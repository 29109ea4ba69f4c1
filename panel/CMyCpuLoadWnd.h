#pragma once
// A small meter window: a bar as long as the load in percent (one pixel
// per percent), greener when low and redder when high, in a black channel
// 100 pixels long. Not a visual object: whoever makes it places it.
// UI thread only.

#include "framework/gui/CWnd.h"

class CMyCpuLoadWnd : public CWnd {
public:
    // Repaints (without erasing) only when the load changed.
    void SetLoad(float percent);
    float GetLoad() const { return load_; }

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(CDC*) override { return true; }

private:
    float load_ = 0.0f;
};
