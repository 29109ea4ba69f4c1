#include "panel/control_mapper_bmc_param.h"

#include "document/generic_parameter.h"

control_mapper_bmc_param::control_mapper_bmc_param(generic_parameter* parameter) { Watch(parameter); }

// A parameter that has gone is forgotten by the watcher part: from then on
// the mapper neither reads nor writes anything.
void control_mapper_bmc_param::OnPositionChanged(float position) {
    if (generic_parameter* p = GetWatched()) p->SetValueNormalised(position);
}

float control_mapper_bmc_param::GetPosition() {
    generic_parameter* p = GetWatched();
    return p ? p->GetValueNormalised() : 0.0f;
}

CString control_mapper_bmc_param::GetToolTipText() {
    generic_parameter* p = GetWatched();
    return p ? p->GetHint() : CString();
}

void control_mapper_bmc_param::OnValueChanged() {
    if (generic_parameter* p = GetWatched(); p && GetWidget()) show(p->GetValueNormalised());
}
