/*
 * Polls the engine half for its display value and turns it into the text a label shows. Refresh
 * stores the scaled value in reading_, writes it to slot 0 and then notifies; GetSlotText formats
 * reading_ itself, not the slot's content, so reading_ must be set before the notification.
 */
#include "panel_modules/Ctl_VoltMeter.h"

#include "document/CPlug2.h"
#include "document/visual_flags.h"
#include "engine/helpers.h"
#include "modules/meters/ug_volt_meter.h"
#include "panel/CMyTextLabel.h"

#include <algorithm>
#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_VoltMeter, CControl, 1)

Ctl_VoltMeter::Ctl_VoltMeter(Module_Info* type) : CControl(type) {
    SetSlotCapacity(1);
    SetDataType(SLOT_DOUBLE);
}

void Ctl_VoltMeter::PopulateVisual(CVisualOb* visual) {
    if (!visual) return;
    // Calls CUG's version directly, so what CControl's own version does is skipped.
    CUG::PopulateVisual(visual);
    auto* label = new CMyTextLabel(CString(), CRect(), false);
    label->SetFlags(VF_FILL_CELL_WIDTH, true);
    label->SetBackgroundColor(RGB(0, 0, 0));
    // On black, in the category of the other faces' text on black.
    label->SetFontCategory("tty");
    label->Watch(this);
    visual->AdoptChild(label, false);
}

void Ctl_VoltMeter::Refresh() {
    const auto* dsp = dynamic_cast<const ug_volt_meter*>(GetDspObject());
    if (!dsp) return;
    const float shown = dsp->display_value();
    if (!std::isfinite(shown)) return;
    const CPlug2* mode = FindPlugByName("Mode");
    const bool rms = mode && text_to_int(mode->GetValueText()) == ug_volt_meter::mode_ac_rms;
    // A mean square of 0.04 has the root 0.2 and reads 2 V; in the other modes 0.04 reads 0.4 V.
    reading_ = 10.0f * (rms ? std::sqrt(std::max(shown, 0.0f)) : shown);
    ParseSlotValue(0, double_to_text(reading_));
    NotifyValueChanged(true);
}

CString Ctl_VoltMeter::GetSlotText(int) const {
    return ReadingText(reading_);
}

CString Ctl_VoltMeter::ReadingText(float volts) {
    // The tests are on the signed value, so every negative reading takes three decimals: -12.5
    // reads "-12.500".
    return float_to_text(volts, volts < 1.0f ? 3 : volts < 100.0f ? 2 : 1);
}
