/*
 * Connects the registered id of each signal module, a plain string, to the C++ class that does its
 * processing. One function goes through the modules in groups and makes one call on the registry
 * per id, through the bind_dsp_class template or, for two converters, by handing over a factory
 * function. Several ids may lead to the same class, which is how legacy ids go on working beside
 * the present ones. The function keeps no state of its own and works on the registry it is given.
 */
#include "modules/signal/signal_bindings.h"

#include "engine/module_binding.h"
#include "modules/signal/ug_adder.h"
#include "modules/signal/ug_clipper.h"
#include "modules/signal/ug_comparator.h"
#include "modules/signal/ug_delay.h"
#include "modules/signal/ug_envelope.h"
#include "modules/signal/ug_envelope_ms.h"
#include "modules/signal/ug_feedback_delay.h"
#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"
#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"
#include "modules/signal/ug_filter_sv.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_oscillator_pd.h"
#include "modules/signal/ug_pan.h"
#include "modules/signal/ug_switch.h"
#include "modules/signal/ug_system_command.h"
#include "modules/signal/ug_wave_shaper.h"
#include "modules/signal/ug_wave_shaper2.h"
#include "modules/signal/UThrasher.h"
#include "modules/signal/ug_fixed_values.h"
#include "modules/signal/ug_float_to_volts.h"
#include "modules/signal/ug_generic_1_1.h"
#include "modules/signal/ug_logic_complex.h"
#include "modules/signal/ug_logic_gate.h"
#include "modules/signal/ug_logic_not.h"
#include "modules/signal/ug_math_base.h"
#include "modules/signal/ug_monostable.h"
#include "modules/signal/ug_peak_det.h"
#include "modules/signal/ug_random.h"
#include "modules/signal/ug_sample_hold.h"
#include "modules/signal/ug_test_tone.h"
#include "modules/signal/ug_vca.h"
#include "modules/signal/ug_voltage_to_enum.h"
#include "modules/signal/ug_volts_to_float.h"

// A new module needs its header among the includes above and one call here with its id. The ids
// are literal text, so a typing error in one still compiles and simply binds the class under the
// wrong name.
void bind_signal_modules(ModuleRegistry& r) {
    // fan-in adder
    bind_dsp_class<ug_adder>(r, "Float Adder");

    // Filters: one-pole, all-pass, ladder (with its legacy ids), EQ, state-variable.
    bind_dsp_class<ug_filter_1pole>(r, "1 Pole LP");
    bind_dsp_class<ug_filter_1pole_hp>(r, "1 Pole HP");
    bind_dsp_class<ug_filter_allpass>(r, "All Pass");
    bind_dsp_class<ug_filter_biquad>(r, "Moog Filter");
    // This id and the next lead to the class already bound to "Moog Filter", so a change to the
    // pins or the sound of ug_filter_biquad reaches three ids at once.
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

    // logic, math, one-in one-out, control voltages, converters, test tone
    bind_dsp_class<ug_logic_AND>(r, "AND Gate");
    bind_dsp_class<ug_logic_OR>(r, "OR Gate");
    bind_dsp_class<ug_logic_XOR>(r, "XOR Gate");
    bind_dsp_class<ug_logic_NAND>(r, "NAND Gate");
    bind_dsp_class<ug_logic_NOR>(r, "NOR Gate");
    bind_dsp_class<ug_logic_not>(r, "NOT Gate");
    bind_dsp_class<ug_logic_counter>(r, "Step Counter");
    // Bound to a class of its own, not as a second id of ug_logic_counter, so the two counters can
    // behave differently.
    bind_dsp_class<ug_logic_counter2>(r, "Step Counter2");
    bind_dsp_class<ug_logic_decade>(r, "Decade Counter");
    bind_dsp_class<ug_logic_Bin_Count>(r, "Binary Counter");
    bind_dsp_class<ug_logic_shift>(r, "Shift Register");
    bind_dsp_class<ug_denormal_detect>(r, "Denormal Detector");
    bind_dsp_class<ug_denormal_stop>(r, "Denormal Cleaner");
    bind_dsp_class<ug_inverter>(r, "Inverter");
    bind_dsp_class<ug_rectifier>(r, "Rectifier");
    bind_dsp_class<ug_math_ceil>(r, "Ceil");
    bind_dsp_class<ug_math_floor>(r, "Floor");
    bind_dsp_class<ug_math_div>(r, "Divide");
    bind_dsp_class<ug_math_mult>(r, "Multiply");
    bind_dsp_class<ug_math_sub>(r, "Subtract");
    bind_dsp_class<ug_multiplier>(r, "Ring Modulator");
    bind_dsp_class<ug_multiplier>(r, "Level Adj"); // the old name of the same module
    bind_dsp_class<ug_quantiser>(r, "Quantiser");
    bind_dsp_class<ug_monostable>(r, "Monostable");
    bind_dsp_class<ug_peak_det>(r, "Peak Follower");
    bind_dsp_class<ug_random>(r, "random");
    bind_dsp_class<ug_sample_hold>(r, "Sample and Hold");
    bind_dsp_class<ug_fixed_values>(r, "Fixed Values");
    bind_dsp_class<ug_voltage_to_enum>(r, "Voltage To List");
    // This converter and the next pass the registry a pointer to the function that makes the
    // object, without bind_dsp_class, since their pins are already known from the table.
    r.BindDspFactory("FloatToVolts", &make_dsp_object<ug_float_to_volts>); // pins from its fixed table
    r.BindDspFactory("VoltsToFloat", &make_dsp_object<ug_volts_to_float>); // pins from its fixed table
    bind_dsp_class<ug_test_tone>(r, "1 KHz Tone");
    bind_dsp_class<UThrasher>(r, "Thrasher");

    // Delays, the feedback delay pair (its output side is made by its
    // document module), switches, comparator and clipper; with the legacy
    // ids that name the same classes.
    bind_dsp_class<ug_delay>(r, "Delay");
    // The same class as "Delay", so this id gets the same pins in the same order and follows every
    // change made to ug_delay.
    bind_dsp_class<ug_delay>(r, "MIDI Adder(obsolete)");
    // A separate class because its modulation default and range differ: 0 to 10 V, where "Delay"
    // takes -5 to 5 V. Both list their pins through ug_delay::list_pins, so a pin added there
    // appears in both.
    bind_dsp_class<ug_delay2>(r, "Delay2");
    bind_dsp_class<ug_feedback_delay>(r, "Feedback Delay");
    bind_dsp_class<ug_switch>(r, "Switch (1->Many)");
    // Shares ug_switch with the id above; the Many->1 switch below is a different class.
    bind_dsp_class<ug_switch>(r, "Z-Filter obsolete");
    bind_dsp_class<ug_switch2>(r, "Switch (Many->1)");
    bind_dsp_class<ug_comparator>(r, "Comparator");
    bind_dsp_class<ug_clipper>(r, "Clipper");

    // Envelopes (the multistage one's document object comes with the
    // panel modules), VCA, pan and cross-fade.
    bind_dsp_class<ug_adsr>(r, "ADSR");
    bind_dsp_class<ug_8_stage>(r, "8 Stage Env");
    bind_dsp_class<ug_envelope_ms>(r, "Multistage Env");
    bind_dsp_class<ug_vca>(r, "VCA");
    bind_dsp_class<ug_pan>(r, "Pan");
    bind_dsp_class<ug_cross_fade>(r, "X-Mix");
}
