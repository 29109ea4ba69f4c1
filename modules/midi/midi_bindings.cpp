// MIDI routing and note sources: what binds their classes to their types.
#include "modules/midi/midi_bindings.h"

#include "engine/module_binding.h"

#include "modules/midi/ug_adder_midi.h"
#include "modules/midi/ug_cv_midi.h"
#include "modules/midi/ug_drum_trigger.h"
#include "modules/midi/ug_midi_automator.h"
#include "modules/midi/ug_midi_controllers.h"
#include "modules/midi/ug_midi_filter.h"
#include "modules/midi/ug_midi_in.h"
#include "modules/midi/ug_midi_keyboard.h"
#include "modules/midi/ug_midi_monitor.h"
#include "modules/midi/ug_midi_out.h"
#include "modules/midi/ug_midi_to_cv.h"
#include "modules/midi/ug_monitor.h"
#include "modules/midi/ug_notesource.h"
#include "modules/midi/ug_voice_combiner.h"
#include "modules/midi/ug_voice_monitor.h"

void bind_midi_modules(ModuleRegistry& r) {
    // MIDI device modules
    bind_dsp_class<ug_adder_midi>(r, "MIDI Adder2");
    bind_dsp_class<ug_midi_filter>(r, "MIDI Filter");
    bind_dsp_class<ug_midi_in>(r, "MIDI In");
    bind_dsp_class<ug_midi_out>(r, "MIDI Out");

    // note source, voice combiner and voice monitor
    bind_dsp_class<ug_notesource>(r, "Notesource");
    bind_dsp_class<ug_voice_combiner>(r, "Voice Combiner");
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

    // MIDI monitor and debug monitor
    bind_dsp_class<ug_midi_monitor>(r, "MIDI Monitor");
    bind_dsp_class<ug_monitor>(r, "Monitor");
}
