#include "modules/signal/signal_bindings.h"

#include "engine/module_binding.h"
#include "modules/signal/ug_adder.h"
#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"
#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"
#include "modules/signal/ug_filter_sv.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_oscillator_pd.h"
#include "modules/signal/ug_system_command.h"
#include "modules/signal/ug_wave_shaper.h"
#include "modules/signal/ug_wave_shaper2.h"

void bind_signal_modules(ModuleRegistry& r) {
    // fan-in adder
    bind_dsp_class<ug_adder>(r, "Float Adder");

    // Filters: one-pole, all-pass, ladder (with its legacy ids), EQ, state-variable.
    bind_dsp_class<ug_filter_1pole>(r, "1 Pole LP");
    bind_dsp_class<ug_filter_1pole_hp>(r, "1 Pole HP");
    bind_dsp_class<ug_filter_allpass>(r, "All Pass");
    bind_dsp_class<ug_filter_biquad>(r, "Moog Filter");
    bind_dsp_class<ug_filter_biquad>(r, "Filter2 obsolete");
    bind_dsp_class<ug_filter_biquad>(r, "Filter obs");
    bind_dsp_class<ug_filter_eq_parametric>(r, "Parametric EQ");
    bind_dsp_class<ug_filter_sv>(r, "SV Filter");

    // Oscillators
    bind_dsp_class<ug_oscillator2>(r, "Oscillator");
    bind_dsp_class<ug_oscillator_pd>(r, "Phase Dist Osc");

    // wave shapers and the command-line module
    bind_dsp_class<ug_wave_shaper>(r, "WaveShaper");
    bind_dsp_class<ug_wave_shaper2>(r, "WaveShaper2");
    bind_dsp_class<ug_system_command>(r, "OS Command");
}
