// The engine halves of panel controls and patch memory: what binds their
// classes to their types.
#include "modules/controls/controls_bindings.h"

#include "engine/module_binding.h"
#include "engine/ug_container.h"

#include "modules/controls/ug_control_plugs.h"
#include "modules/controls/ug_obsolete.h"
#include "modules/controls/ug_param_float_out.h"
#include "modules/controls/ug_patch_mem_bridges.h"
#include "modules/controls/ug_patch_param_setter.h"
#include "modules/controls/ug_patch_param_watcher.h"
#include "modules/controls/ug_patch_sel.h"
#include "modules/controls/ug_slider.h"
#include "modules/controls/ug_text_entry.h"

#include <new>

void bind_control_modules(ModuleRegistry& r) {
    // patch select
    bind_dsp_class<ug_patch_sel>(r, "Patch Select");

    // every container's hidden patch-parameter setter and watcher
    ug_container::BindPatchParamModules([]() -> ug_base* { return new (std::nothrow) ug_patch_param_setter; },
                                        []() -> ug_base* { return new (std::nothrow) ug_patch_param_watcher; });

    // patch-memory bridges (the first four take their pins from their tables)
    r.BindDspFactory("PatchMemListIn2", &make_dsp_object<ug_param_enum_in2>);
    r.BindDspFactory("PatchMemFloatIn", &make_dsp_object<ug_param_float_in2>);
    r.BindDspFactory("PatchMemFloatOut", &make_dsp_object<ug_param_float_out2>);
    r.BindDspFactory("PatchMemFloatOutB", &make_dsp_object<ug_param_float_out2>);
    bind_dsp_class<ug_param_text_in>(r, "Patch Mem - Text in");
    bind_dsp_class<ug_param_float_out>(r, "Patch Parameter - Level Out");

    // watched plugs
    bind_dsp_class<ug_control_plugs>(r, "Control Plugs");

    // panel-control sources
    bind_dsp_class<ug_slider>(r, "Slider");
    bind_dsp_class<ug_text_entry>(r, "Text Entry");

    // obsolete modules
    bind_dsp_class<ug_obs_USwitch_v1>(r, "Switch");
    bind_dsp_class<ug_obs_USwitch2_v1>(r, "Switch2");
    bind_dsp_class<ug_obs_UPushButton>(r, "Button");
}
