#pragma once
// A widget that operates a list parameter: as a continuous selector over
// the list (mode 3), as the radio button of one list value (a value text is
// given; the mode is then ignored), or as a step button that moves to the
// next (mode 1) or previous (any other mode) entry, wrapping around.
// UI thread only.

#include "document/ParamWatcher.h"
#include "framework/CString.h"
#include "panel/control_mapper.h"

class generic_parameter;

class control_mapper_bmc_enum : public control_mapper_bmc, public ParamWatcher {
public:
    static constexpr int continuous = 3, step_forward = 1, step_backward = 0;

    control_mapper_bmc_enum(generic_parameter* parameter, int mode, const CString& value_text);

    void OnPositionChanged(float position) override;
    float GetPosition() override;
    void OnValueChanged() override;

    int GetMode() const { return mode_; }
    const CString& GetValueText() const { return value_text_; }

private:
    bool is_radio() const { return !value_text_.IsEmpty(); }
    bool is_selector() const { return !is_radio() && mode_ == continuous; }
    void step(generic_parameter& p);

    int mode_;
    CString value_text_;
};
