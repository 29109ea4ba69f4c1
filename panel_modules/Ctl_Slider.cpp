/*
 * Maps the slider's stored double to a 0..1 position and back, with bounds parsed from the plug
 * texts on each call. Plug changes, setup and engine creation copy the bounds and the button test
 * into atomics, so the engine's slot reads snap without touching plug texts. When the slots don't
 * hold doubles, the conversions are left to CControl.
 */
#include "panel_modules/Ctl_Slider.h"

#include "document/CPlug2.h"
#include "engine/helpers.h"
#include "modules/controls/ug_slider.h"

#include <cmath>

QV_IMPLEMENT_SERIAL(Ctl_Slider, CControl, 1)

namespace {

double plug_number(const CUG& m, const char* name) {
    const CPlug2* p = m.FindPlugByName(name);
    return p ? text_to_double(p->GetHeldValueText()) : 0.0;
}

} // namespace

Ctl_Slider::Ctl_Slider(Module_Info* type) : CControl(type) {
    SetDataType(SLOT_DOUBLE);
}

double Ctl_Slider::GetLo() const {
    return plug_number(*this, "Lo Value");
}

double Ctl_Slider::GetHi() const {
    return plug_number(*this, "Hi Value");
}

int Ctl_Slider::GetAppearance() const {
    const CPlug2* p = FindPlugByName("Appearance");
    return p ? text_to_int(p->GetHeldValueText()) : 0;
}

double Ctl_Slider::Snap(double v, double lo, double hi) {
    // Halfway goes to hi: with bounds 0 and 10, 5 gives 10 and 4.9 gives 0.
    return std::fabs(v - hi) <= std::fabs(v - lo) ? hi : lo;
}

double Ctl_Slider::GetSlotDouble(int index) const {
    const double v = CControl::GetSlotDouble(index);
    if (!ug_slider::is_button(GetAppearance())) return v;
    return Snap(v, GetLo(), GetHi());
}

double Ctl_Slider::EngineSlotDouble(int index) const {
    const double v = CControl::GetSlotDouble(index);
    if (!engine_snaps_.load(std::memory_order_acquire)) return v;
    return Snap(v, engine_lo_.load(std::memory_order_acquire), engine_hi_.load(std::memory_order_acquire));
}

void Ctl_Slider::PublishSnapRule() {
    // The bounds go first and the flag last, so a reader that sees this flag also sees bounds at
    // least as new.
    engine_lo_.store(GetLo(), std::memory_order_release);
    engine_hi_.store(GetHi(), std::memory_order_release);
    engine_snaps_.store(ug_slider::is_button(GetAppearance()), std::memory_order_release);
}

float Ctl_Slider::GetValueNormalised() const {
    if (GetDatatype() != SLOT_DOUBLE) return CControl::GetValueNormalised();
    const double lo = GetLo();
    const double hi = GetHi();
    // Equal bounds have no position between them.
    if (hi == lo) return 0.0f;
    // Reversed bounds work too: with lo 10 and hi 0, a value of 2.5 gives -7.5 / -10 = 0.75.
    const double x = (GetSlotDouble(-1) - lo) / (hi - lo);
    // The negated test also sends a NaN to 0.
    if (!(x > 0.0)) return 0.0f;
    return x < 1.0 ? static_cast<float>(x) : 1.0f;
}

void Ctl_Slider::SetValueNormalised(float x) {
    if (GetDatatype() != SLOT_DOUBLE) {
        CControl::SetValueNormalised(x);
        return;
    }
    const double lo = GetLo();
    // With bounds -5 and 5, a position of 0.25 stores -2.5.
    SetSlotDouble(-1, lo + (GetHi() - lo) * static_cast<double>(x));
}

CString Ctl_Slider::TextForNormalised(float x) const {
    if (GetDatatype() != SLOT_DOUBLE) return CControl::TextForNormalised(x);
    const double lo = GetLo();
    return CString::Formatted("%.3f", lo + (GetHi() - lo) * static_cast<double>(x));
}

void Ctl_Slider::SendPlugValueToDsp(CPlug2* plug) {
    CControl::SendPlugValueToDsp(plug);
    if (!plug) return;
    const CString name = plug->GetName();
    const bool bound = name == "Lo Value" || name == "Hi Value";
    if (bound || name == "Appearance") PublishSnapRule();
    // The stored volts stay, but their position depends on the bounds, so the widgets must read it
    // again.
    if (bound) RefreshValue();
}

void Ctl_Slider::SetRange(const pin_range& range) {
    if (CPlug2* lo = FindPlugByName("Lo Value")) lo->SetValueText(CString::Formatted("%.3f", range.bottom));
    if (CPlug2* hi = FindPlugByName("Hi Value")) hi->SetValueText(CString::Formatted("%.3f", range.top));
}

void Ctl_Slider::Setup(bool loaded) {
    CControl::Setup(loaded);
    PublishSnapRule();
}

ug_base* Ctl_Slider::CreateDspObject() {
    // The new object reads its first value at once.
    PublishSnapRule();
    return CControl::CreateDspObject();
}
