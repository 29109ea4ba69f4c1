// Meters and analysers: what binds their classes to their types.
#include "modules/meters/meters_bindings.h"

#include "engine/module_binding.h"

#include "modules/meters/UFreqResp.h"
#include "modules/meters/ug_freq_anal.h"
#include "modules/meters/ug_led.h"
#include "modules/meters/ug_peak_meter.h"
#include "modules/meters/ug_volt_meter.h"

// Each string names the registered type that its class serves, so the two have to stay in step.
// ug_peak_meter needs its own line although it derives from ug_led.
void bind_meter_modules(ModuleRegistry& r) {
    bind_dsp_class<ug_led>(r, "LED Indicator");
    bind_dsp_class<ug_peak_meter>(r, "Peak Meter");
    bind_dsp_class<ug_volt_meter>(r, "Volt Meter");
    bind_dsp_class<UFreqResp>(r, "Freq Response Test");
    bind_dsp_class<ug_freq_anal>(r, "Freq Analyser");
}
