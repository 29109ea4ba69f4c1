#include "shell/shell_bindings.h"

#include "engine/module_binding.h"
#include "shell/ug_soundcard.h"
#include "shell/ug_vst_in.h"
#include "shell/ug_vst_out.h"

void bind_shell_modules(ModuleRegistry& r) {
    // host audio and MIDI; the document side is the plain module (CUG)
    r.BindDspFactory("VST Input", &create_ug_vst_in, &list_dsp_pins<ug_vst_in>);
    r.BindDspFactory("VST Output", &create_ug_vst_out, &list_dsp_pins<ug_vst_out>);
    r.BindDspFactory("Sound In", &create_ug_soundcard_in, &list_dsp_pins<ug_soundcard_in>);
    r.BindDspFactory("Sound Out", &create_ug_soundcard_out, &list_dsp_pins<ug_soundcard_out>);
}
