/*
 * Ties each module type name to the class that implements it, so that the registry can make the
 * object behind a type. Most go through bind_dsp_class; four patch-memory types hand the registry
 * a factory function, and the container gets the makers of its hidden setter and watcher directly.
 * Nothing is created while binding: only ways to create are stored. The names are plain strings
 * that the compiler cannot check, so each has to match its registered type letter for letter.
 */
#include "modules/midi_play/midi_play_bindings.h"

#include "engine/module_binding.h"
#include "engine/ug_container.h"

#include "modules/midi_play/UFreqResp.h"
#include "modules/midi_play/ug_adder_midi.h"
#include "modules/midi_play/ug_cv_midi.h"
#include "modules/midi_play/ug_drum_trigger.h"
#include "modules/midi_play/ug_freq_anal.h"
#include "modules/midi_play/ug_genprog.h"
#include "modules/midi_play/ug_genprog_trigger.h"
#include "modules/midi_play/ug_led.h"
#include "modules/midi_play/ug_midi_automator.h"
#include "modules/midi_play/ug_midi_controllers.h"
#include "modules/midi_play/ug_control_plugs.h"
#include "modules/midi_play/ug_midi_filter.h"
#include "modules/midi_play/ug_midi_in.h"
#include "modules/midi_play/ug_midi_keyboard.h"
#include "modules/midi_play/ug_midi_monitor.h"
#include "modules/midi_play/ug_midi_out.h"
#include "modules/midi_play/ug_midi_player.h"
#include "modules/midi_play/ug_midi_recorder.h"
#include "modules/midi_play/ug_midi_to_cv.h"
#include "modules/midi_play/ug_monitor.h"
#include "modules/midi_play/ug_notesource.h"
#include "modules/midi_play/ug_obsolete.h"
#include "modules/midi_play/ug_osc_sf.h"
#include "modules/midi_play/ug_param_float_out.h"
#include "modules/midi_play/ug_patch_mem_bridges.h"
#include "modules/midi_play/ug_patch_param_setter.h"
#include "modules/midi_play/ug_patch_param_watcher.h"
#include "modules/midi_play/ug_patch_sel.h"
#include "modules/midi_play/ug_sample_player2.h"
#include "modules/midi_play/ug_peak_meter.h"
#include "modules/midi_play/ug_slider.h"
#include "modules/midi_play/ug_step_sequencer.h"
#include "modules/midi_play/ug_text_entry.h"
#include "modules/midi_play/ug_voice_combiner.h"
#include "modules/midi_play/ug_voice_monitor.h"
#include "modules/midi_play/ug_volt_meter.h"

#include <new>

// Each line binds a different name, so the order of the lines carries no meaning and a new module
// can join whichever group suits it. No result is returned to the caller.
void bind_midi_play_modules(ModuleRegistry& r) {
    // MIDI device modules
    bind_dsp_class<ug_adder_midi>(r, "MIDI Adder2");
    bind_dsp_class<ug_midi_filter>(r, "MIDI Filter");
    bind_dsp_class<ug_midi_in>(r, "MIDI In");
    bind_dsp_class<ug_midi_out>(r, "MIDI Out");

    // note source, voice combiner and voice monitor
    bind_dsp_class<ug_notesource>(r, "Notesource");
    bind_dsp_class<ug_voice_combiner>(r, "Voice Combiner");
    // Written without a space, unlike "Voice Combiner" above; spacing and capitals are part of the
    // name.
    bind_dsp_class<ug_voice_monitor>(r, "VoiceMonitor");

    // MIDI to CV and the drum trigger
    bind_dsp_class<ug_midi_to_cv>(r, "Midi to CV");
    bind_dsp_class<ug_drum_trigger>(r, "Drum Trigger");

    // controllers and trigger to MIDI
    bind_dsp_class<ug_midi_controllers>(r, "Controllers");
    bind_dsp_class<ug_cv_midi>(r, "Trigger to MIDI");

    // MIDI automation
    bind_dsp_class<ug_midi_automator>(r, "MIDI Automator");
    bind_dsp_class<ug_midi_automator_out>(r, "MIDI Automator Output");

    // on-screen keyboard
    bind_dsp_class<ug_midi_keyboard>(r, "KeyBoard");

    // Standard MIDI File player
    bind_dsp_class<ug_midi_player>(r, "MIDI Player");
    bind_dsp_class<ug_midi_recorder>(r, "MIDI Recorder");

    // SoundFont playback
    bind_dsp_class<ug_osc_sf>(r, "Soundfont Oscillator");
    bind_dsp_class<ug_sample_player2>(r, "Soundfont Player");
    // The plain "Soundfont Player" name belongs to ug_sample_player2, and this older name to
    // ug_sample_player. The two classes are not interchangeable here: swapping them would change
    // what a patch using either name gets.
    bind_dsp_class<ug_sample_player>(r, "Sample Player obsolete");

    // patch select
    bind_dsp_class<ug_patch_sel>(r, "Patch Select");

    // every container's hidden patch-parameter setter and watcher
    ug_container::BindPatchParamModules([]() -> ug_base* { return new (std::nothrow) ug_patch_param_setter; },
                                        []() -> ug_base* { return new (std::nothrow) ug_patch_param_watcher; });

    // patch-memory bridges (the first four take their pins from their tables)
    r.BindDspFactory("PatchMemListIn2", &make_dsp_object<ug_param_enum_in2>);
    r.BindDspFactory("PatchMemFloatIn", &make_dsp_object<ug_param_float_in2>);
    r.BindDspFactory("PatchMemFloatOut", &make_dsp_object<ug_param_float_out2>);
    // A second name for the class bound just above, so a change to ug_param_float_out2 reaches
    // both types.
    r.BindDspFactory("PatchMemFloatOutB", &make_dsp_object<ug_param_float_out2>);
    // From here on bind_dsp_class is used again, in place of a bare factory.
    bind_dsp_class<ug_param_text_in>(r, "Patch Mem - Text in");
    bind_dsp_class<ug_param_float_out>(r, "Patch Parameter - Level Out");

    // watched plugs
    bind_dsp_class<ug_control_plugs>(r, "Control Plugs");

    // panel-control sources
    bind_dsp_class<ug_slider>(r, "Slider");
    bind_dsp_class<ug_text_entry>(r, "Text Entry");

    // MIDI monitor and debug monitor
    bind_dsp_class<ug_midi_monitor>(r, "MIDI Monitor");
    // This one watches an audio signal and prints to a console, with MIDI as a side input.
    bind_dsp_class<ug_monitor>(r, "Monitor");

    // pattern sequencers
    bind_dsp_class<ug_step_sequencer>(r, "Drum Sequencer");
    // The drum and step sequencers are one class under two names, so a change made for one has to
    // suit the other.
    bind_dsp_class<ug_step_sequencer>(r, "Step Sequencer");

    // meters
    bind_dsp_class<ug_led>(r, "LED Indicator");
    bind_dsp_class<ug_peak_meter>(r, "Peak Meter");
    bind_dsp_class<ug_volt_meter>(r, "Volt Meter");
    // Its class sleeps once open, but the binding still supplies the object and its pins.
    bind_dsp_class<UFreqResp>(r, "Freq Response Test");
    bind_dsp_class<ug_freq_anal>(r, "Freq Analyser");
    bind_dsp_class<ug_genprog>(r, "GenProg");
    // GenProg looks for a trigger in voice 0 of its container when it opens and asks the engine to
    // stop if there is none, so these two types are of use only together.
    bind_dsp_class<ug_genprog_trigger>(r, "GenProg Trigger");

    // obsolete modules
    bind_dsp_class<ug_obs_USwitch_v1>(r, "Switch");
    // "Switch", "Switch2" and "Button" are taken by these classes, so a newer module of that kind
    // needs a name of its own.
    bind_dsp_class<ug_obs_USwitch2_v1>(r, "Switch2");
    bind_dsp_class<ug_obs_UPushButton>(r, "Button");
}
