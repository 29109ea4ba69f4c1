/*
 * Copies the engine half's display value into the control's single slot and gives the face an
 * image that follows it; the two classes differ only in the image name.
 */
#include "panel_modules/Ctl_LED.h"

#include "document/visual_flags.h"
#include "engine/helpers.h"
#include "modules/meters/ug_led.h"
#include "panel/CMyBmpCtrl.h"
#include "panel/control_mapper_bmc_param.h"

#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_LED, CControl, 1)
QV_IMPLEMENT_SERIAL(Ctl_PeakMeter, Ctl_LED, 1)

Ctl_LED::Ctl_LED(Module_Info* type) : Ctl_LED(type, "led") {}

// Only the pointer is kept, so the name must outlive the control; both callers pass string
// literals.
Ctl_LED::Ctl_LED(Module_Info* type, const char* image_name) : CControl(type), image_name_(image_name) {
    SetSlotCapacity(1);
    SetDataType(SLOT_DOUBLE);
}

Ctl_PeakMeter::Ctl_PeakMeter(Module_Info* type) : Ctl_LED(type, "bar_graph1") {}

void Ctl_LED::PopulateVisual(CVisualOb* visual) {
    if (!visual) return;
    CUG::PopulateVisual(visual);
    auto* image = new CMyBmpCtrl(image_name_, new control_mapper_bmc_param(this));
    image->SetFlags(VF_READ_ONLY, true);
    visual->AdoptChild(image, false);
}

void Ctl_LED::Refresh() {
    // The peak meter's engine half is an ug_led too.
    const auto* dsp = dynamic_cast<const ug_led*>(GetDspObject());
    if (!dsp) return;
    const float shown = dsp->display_value();
    if (!std::isfinite(shown)) return;
    // Stored before the notification, so that a watcher asking for the value gets the new one: 50
    // reads as 0.5.
    reading_ = shown * 0.01f;
    ParseSlotValue(0, double_to_text(reading_));
    NotifyValueChanged(true);
}
