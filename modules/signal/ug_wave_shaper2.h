#pragma once
// "WaveShaper2": the wave shaper whose curve is a formula of x (volts), with
// an evaluator of its own so the audio thread never shares parse state or
// variables with the panel's editor.

#include "modules/signal/Evaluator.h"
#include "modules/signal/ug_wave_shaper.h"

class ug_wave_shaper2 : public ug_wave_shaper {
public:
    ug_base* create_instance() override;

protected:
    void rebuild_curve(float* table) override;
    // A formula has no default text.
    const char* default_shape() const override { return ""; }

private:
    Evaluator evaluator_;
};
