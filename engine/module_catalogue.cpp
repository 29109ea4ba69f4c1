// The built-in module types, registered in this order by the process
// registry's first use. Documents name types by these ids (and old files by
// the old numbers), so every row and every pin order here is part of the
// file format. The classes named in the comments are bound by their folders
// (ModuleRegistry::BindDspFactory / BindDocFactory).

#include "engine/ModuleRegistry.h"

namespace {

// A type whose DSP class lists its own pins.
struct listed_type {
    const char* id;
    int32_t old_numeric_id;
    int32_t flags;
    int32_t name_string_id = 0;
    int32_t group_string_id = 0;
};

constexpr int32_t waveform_group = 32820;

// Static pin records.
constexpr PinDescription float_to_volts_pins[] = {
    {u"Smoothing", DR_IN, DT_ENUM, u"2", u"None,Fast (4 samp),Smooth (30ms)", 0},
    {u"Float In", DR_IN, DT_FLOAT, u"", u"", 0},
    {u"Volts Out", DR_OUT, DT_AUDIO, u"", u"", 0},
};
constexpr PinDescription volts_to_float_pins[] = {
    {u"Volts In", DR_IN, DT_AUDIO, u"", u"None,Fast (4 samp),Smooth (30ms)", 0x200},
    {u"Response", DR_IN, DT_ENUM, u"4",
     u"dB VU,dB PPM,dB Peak,dB HeadRoom, Volts DC (Fast), Volts DC Average, Volts RMS", 0},
    {u"Update Rate", DR_IN, DT_ENUM, u"10", u"1 Hz=1,5 Hz=5,10 Hz=10,20 Hz=20,40 Hz=40", 0},
    {u"Float Out", DR_OUT, DT_FLOAT, u"", u"", 0},
};
constexpr PinDescription patch_mem_list_in2_pins[] = {
    {u"Name", DR_IN, DT_TEXT, u"", u"", 0x400},
    {u"Value", DR_IN, DT_ENUM, u"", u"", 0x8400},
    {u"List Out", DR_OUT, DT_ENUM, u"", u"", 0},
};
constexpr PinDescription patch_mem_float_in_pins[] = {
    {u"Name", DR_IN, DT_TEXT, u"", u"", 0x400},
    {u"Value", DR_IN, DT_FLOAT, u"", u"", 0x8400},
    {u"Animation Position", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Min Value", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Max Value", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Value Out", DR_OUT, DT_FLOAT, u"", u"", 0},
};
constexpr PinDescription ui_animation_scale_db_pins[] = {
    {u"Animation Position", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Db", DR_OUT, DT_FLOAT, u"", u"", 0x400},
};
constexpr PinDescription ui_float_scaler_pins[] = {
    {u"Value In", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Multiply by", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Add", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Value Out", DR_OUT, DT_FLOAT, u"", u"", 0x400},
};
constexpr PinDescription patch_mem_list_in_b_pins[] = {
    {u"Name", DR_IN, DT_TEXT, u"", u"", 0x400},
    {u"Value", DR_IN, DT_ENUM, u"", u"", 0x10400},
    {u"List Out", DR_OUT, DT_ENUM, u"", u"", 0x400},
};
constexpr PinDescription patch_mem_float_out_pins[] = {
    {u"Name", DR_IN, DT_TEXT, u"", u"", 0x400},
    {u"Value", DR_IN, DT_FLOAT, u"", u"", 0x30402},
    {u"P", DR_OUT, DT_FLOAT, u"", u"", 0x10100},
    {u"Value In", DR_IN, DT_FLOAT, u"", u"", 0},
    {u"Animation Position", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Min Value", DR_IN, DT_FLOAT, u"", u"", 0x400},
    {u"Max Value", DR_IN, DT_FLOAT, u"", u"", 0x400},
};
constexpr PinDescription patch_mem_float_out_b_pins[] = {
    {u"Name", DR_IN, DT_TEXT, u"", u"", 0x400},  {u"Value Out", DR_OUT, DT_FLOAT, u"", u"", 0x400},
    {u"P", DR_OUT, DT_FLOAT, u"", u"", 0x10100}, {u"Value In", DR_IN, DT_FLOAT, u"", u"", 0},
    {u"V", DR_IN, DT_FLOAT, u"", u"", 0x30502},
};

template <size_t N> ModuleDescription described(const char* id, const PinDescription (&pins)[N]) {
    return ModuleDescription{0, id, 0, 0, nullptr, nullptr, 0x100, pins, static_cast<int32_t>(N)};
}

// One row of the catalogue: a listed type or a static record.
struct catalogue_row {
    listed_type listed;
    const ModuleDescription* record = nullptr;
};

const ModuleDescription float_to_volts = described("FloatToVolts", float_to_volts_pins);
const ModuleDescription volts_to_float = described("VoltsToFloat", volts_to_float_pins);
const ModuleDescription patch_mem_list_in2 = described("PatchMemListIn2", patch_mem_list_in2_pins);
const ModuleDescription patch_mem_float_in = described("PatchMemFloatIn", patch_mem_float_in_pins);
const ModuleDescription patch_mem_float_out = described("PatchMemFloatOut", patch_mem_float_out_pins);
const ModuleDescription patch_mem_float_out_b = described("PatchMemFloatOutB", patch_mem_float_out_b_pins);
const ModuleDescription ui_animation_scale_db = described("UiAnimationScaleDb", ui_animation_scale_db_pins);
const ModuleDescription ui_float_scaler = described("UiFloatScaler", ui_float_scaler_pins);
const ModuleDescription patch_mem_list_in_b = described("PatchMemListIn_B", patch_mem_list_in_b_pins);

const catalogue_row catalogue[] = {
    // sub-panels
    {{"Sub Panel", 102, 0x80}}, // CPortal, no DSP object
    // host audio and MIDI
    {{"Sound In", 116, 0x100}},     // ug_soundcard_in
    {{"Sound Out", 115, 0x100}},    // ug_soundcard_out
    {{"VST Input", 94, 0x8, 494}},  // ug_vst_in
    {{"VST Output", 95, 0x8, 495}}, // ug_vst_out
    // oscillators
    {{"Oscillator", 0, 0x100, 32819, waveform_group}},      // ug_oscillator2
    {{"Phase Dist Osc", 87, 0x100, 32822, waveform_group}}, // ug_oscillator_pd
    // filters
    {{"1 Pole HP", 101, 0x100}},      // ug_filter_1pole_hp
    {{"1 Pole LP", 58, 0x100}},       // ug_filter_1pole
    {{"All Pass", 67, 0x100}},        // ug_filter_allpass
    {{"Moog Filter", 48, 0x100}},     // ug_filter_biquad
    {{"Parametric EQ", 109, 0x100}},  // ug_filter_eq_parametric
    {{"Float Adder", 71, 0x8}},       // ug_adder
    {{"WaveShaper", 47, 0x180}},      // ug_wave_shaper, Ctl_WaveShape
    {{"WaveShaper2", 76, 0x180}},     // ug_wave_shaper2, Ctl_WaveShape2
    {{"1 KHz Tone", 80, 0x100}},      // ug_test_tone
    {{"8 Stage Env", 50, 0x100}},     // ug_8_stage
    {{"Multistage Env", 96, 0x180}},  // ug_envelope_ms, Ctl_Env_Edit
    {{"Delay2", 117, 0x100}},         // ug_delay2
    {{"Feedback Delay", 124, 0x100}}, // ug_feedback_delay, CFeedbackDelay
    {{"Comparator", 98, 0x100}},      // ug_comparator
    {{"Monostable", 89, 0x100}},      // ug_monostable
    {{"random", -1, 0x100}},          // ug_random
    {{"Sample and Hold", 65, 0x100}}, // ug_sample_hold
    // logic
    {{"Binary Counter", 82, 0x100}}, // ug_logic_Bin_Count
    {{"Step Counter2", 125, 0x100}}, // ug_logic_counter2
    {{"Step Counter", 93, 0x100}},   // ug_logic_counter
    {{"Decade Counter", 83, 0x100}}, // ug_logic_decade
    {{"NOR Gate", 57, 0x100}},       // ug_logic_NOR
    {{"NAND Gate", 55, 0x100}},      // ug_logic_NAND
    {{"XOR Gate", 54, 0x100}},       // ug_logic_XOR
    {{"OR Gate", 53, 0x100}},        // ug_logic_OR
    {{"AND Gate", 52, 0x100}},       // ug_logic_AND
    {{"NOT Gate", 56, 0x100}},       // ug_logic_not
    {{"Shift Register", 85, 0x100}}, // ug_logic_shift
    // converters
    {{"Fixed Values", 62, 0x100}},    // ug_fixed_values
    {{"Voltage To List", 99, 0x100}}, // ug_voltage_to_enum
    {{}, &float_to_volts},            // ug_float_to_volts, plain module document
    {{}, &volts_to_float},            // ug_volts_to_float, plain module document
    {{"OS Command", 110, 0x100}},     // ug_system_command
    // one-in one-out and math
    {{"Denormal Detector", 105, 0x100}}, // ug_denormal_detect
    {{"Denormal Cleaner", 104, 0x100}},  // ug_denormal_stop
    {{"Ceil", 112, 0x100}},              // ug_math_ceil
    {{"Divide", 107, 0x100}},            // ug_math_div
    {{"Floor", 111, 0x100}},             // ug_math_floor
    {{"Multiply", 106, 0x100}},          // ug_math_mult
    {{"Subtract", 108, 0x100}},          // ug_math_sub
    {{"Ring Modulator", 61, 0x100}},     // ug_multiplier
    {{"Quantiser", 103, 0x100}},         // ug_quantiser
    {{"Rectifier", 51, 0x100}},          // ug_rectifier
    // MIDI, sequencing, playback, monitoring and patch parameters
    {{"Freq Response Test", 59, 0x100}},          // UFreqResp, Ctl_FreqResp
    {{"MIDI Adder2", 74, 0x8}},                   // ug_adder_midi
    {{"Control Plugs", 121, 0x100}},              // ug_control_plugs, CControlPlugs
    {{"Trigger to MIDI", 84, 0x100}},             // ug_cv_midi
    {{"Freq Analyser", 68, 0x180}},               // ug_freq_anal, Ctl_FreqAn
    {{"GenProg", 78, 0x100}},                     // ug_genprog, Ctl_GenProg
    {{"GenProg Trigger", 79, 0x100}},             // ug_genprog_trigger
    {{"Peak Meter", 60, 0x180}},                  // ug_peak_meter, Ctl_PeakMeter
    {{"LED Indicator", 49, 0x180}},               // ug_led, Ctl_LED
    {{"MIDI Automator", 90, 0x140}},              // ug_midi_automator, CMidiAutomator
    {{"MIDI Automator Output", 91, 0x8}},         // ug_midi_automator_out
    {{"MIDI Filter", 92, 0x100}},                 // ug_midi_filter
    {{"KeyBoard", 64, 0x180}},                    // ug_midi_keyboard, Ctl_Keyboard2
    {{"MIDI Monitor", 77, 0x180}},                // ug_midi_monitor, Ctl_tty
    {{"MIDI Recorder", 81, 0x100}},               // ug_midi_recorder
    {{"Soundfont Oscillator", 114, 0x180}},       // ug_osc_sf, Cosc_sf
    {{"Soundfont Player", 86, 0x1e0}},            // ug_sample_player2, Ctl_SamplePlay2
    {{"Drum Sequencer", 46, 0x180}},              // ug_step_sequencer, CDrumSeq
    {{"Voice Combiner", 118, 0x100}},             // ug_voice_combiner
    {{"Volt Meter", 100, 0x180}},                 // ug_volt_meter, Ctl_VoltMeter
    {{"Wave Player", 122, 0x100}},                // ug_wave_player
    {{"Wave Recorder", 123, 0x100}},              // ug_wave_recorder
    {{"Patch Mem - Text in", -1, 0x100}},         // ug_param_text_in, ui_param_text_in
    {{"Patch Parameter - Level Out", -1, 0x100}}, // ug_param_float_out, ui_param_float_out
    {{}, &patch_mem_list_in2},                    // ug_param_enum_in2, ui_param_enum_in2
    {{}, &patch_mem_float_in},                    // ug_param_float_in2, ui_param_float_in2
    {{}, &patch_mem_float_out},                   // ug_param_float_out2, ui_param_float_out2
    {{}, &patch_mem_float_out_b},                 // ug_param_float_out2, ui_param_float_out_b
    // panel and GUI-thread modules: no DSP object
    {{"Control Group", 120, 0x88}},   // control_group_ob
    {{"Image", -1, 0x180}},           // control_ob_bitmap
    {{"Joystick Image", -1, 0x180}},  // control_ob_bitmap_joystick
    {{"Tinted Image", -1, 0x180}},    // control_ob_bitmap_tinted
    {{"List Entry2", -1, 0x180}},     // control_ob_list
    {{"Text Entry2", -1, 0x180}},     // control_ob_text
    {{"Paged Group", -1, 0x180}},     // CTabBox
    {{"Image to Frame", -1, 0x100}},  // ui_bitmap_frame
    {{"Bool Splitter", -1, 0x100}},   // ui_bool_splitter
    {{"Bools to List", -1, 0x100}},   // ui_bools_to_enum
    {{"List To Bools", -1, 0x100}},   // ui_enum_to_bools
    {{"Float To Bool", -1, 0x100}},   // ui_float_to_bool
    {{"Increment", -1, 0x100}},       // ui_incrementor
    {{"Increment2", -1, 0x100}},      // ui_incrementor2
    {{"Int to List", -1, 0x100}},     // ui_int_to_list
    {{"Spring", -1, 0x100}},          // ui_spring
    {{"System Command2", -1, 0x100}}, // ui_system_command
    {{"Text To Float", -1, 0x100}},   // ui_text_to_float
    {{}, &ui_animation_scale_db},     // ui_animation_scaler_db
    {{}, &ui_float_scaler},           // ui_float_scaler
    {{}, &patch_mem_list_in_b},       // ui_param_enum_in_B
    // external module libraries
    {{"Plugin", 113, 0x100}}, // ug_plugin
};

} // namespace

void register_builtin_modules(ModuleRegistry& registry) {
    for (const catalogue_row& row : catalogue) {
        if (row.record) {
            registry.RegisterDescription(*row.record);
            continue;
        }
        const listed_type& t = row.listed;
        registry.RegisterModule(new Module_Info(t.id, "", t.name_string_id, t.group_string_id, nullptr,
                                                nullptr, t.flags, "", t.old_numeric_id));
    }
}
