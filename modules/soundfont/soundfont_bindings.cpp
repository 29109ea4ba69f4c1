// SoundFont playback: what binds its classes to their types.
#include "modules/soundfont/soundfont_bindings.h"

#include "engine/module_binding.h"

#include "modules/soundfont/ug_osc_sf.h"
#include "modules/soundfont/ug_sample_player2.h"

void bind_soundfont_modules(ModuleRegistry& r) {
    bind_dsp_class<ug_osc_sf>(r, "Soundfont Oscillator");
    bind_dsp_class<ug_sample_player2>(r, "Soundfont Player");
    bind_dsp_class<ug_sample_player>(r, "Sample Player obsolete");
}
