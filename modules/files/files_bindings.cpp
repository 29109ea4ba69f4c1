// File players and recorders: what binds their classes to their types.
#include "modules/files/files_bindings.h"

#include "engine/module_binding.h"

#include "modules/files/ug_midi_player.h"
#include "modules/files/ug_midi_recorder.h"
#include "modules/files/ug_wave_in.h"
#include "modules/files/ug_wave_out.h"

void bind_file_modules(ModuleRegistry& r) {
    // Standard MIDI Files
    bind_dsp_class<ug_midi_player>(r, "MIDI Player");
    bind_dsp_class<ug_midi_recorder>(r, "MIDI Recorder");

    // WAV files
    r.BindDspFactory("Audio In", &create_ug_wave_in, &list_dsp_pins<ug_wave_in>);
    r.BindDspFactory("Wave Player", &create_ug_wave_player, &list_dsp_pins<ug_wave_player>);
    r.BindDspFactory("Audio Out", &create_ug_wave_out, &list_dsp_pins<ug_wave_out>);
    r.BindDspFactory("Wave Recorder", &create_ug_wave_recorder, &list_dsp_pins<ug_wave_recorder>);
}
