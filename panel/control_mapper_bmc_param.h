#pragma once
// A widget whose position is one parameter's normalised value: knobs,
// sliders and plain buttons of panel controls. UI thread only.

#include "document/ParamWatcher.h"
#include "panel/control_mapper.h"

class generic_parameter;

class control_mapper_bmc_param : public control_mapper_bmc, public ParamWatcher {
public:
    // Starts watching; nothing is shown until the widget links and asks.
    explicit control_mapper_bmc_param(generic_parameter* parameter);

    void OnPositionChanged(float position) override;
    float GetPosition() override;
    // The parameter's hint.
    CString GetToolTipText() override;
    void OnValueChanged() override;
};
