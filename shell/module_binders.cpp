#include "shell/module_binders.h"

#include "document/document_bindings.h"
#include "engine/ModuleRegistry.h"
#include "engine/engine_bindings.h"
#include "hosting/hosting_bindings.h"
#include "modules/controls/controls_bindings.h"
#include "modules/files/files_bindings.h"
#include "modules/meters/meters_bindings.h"
#include "modules/midi/midi_bindings.h"
#include "modules/sequencers/sequencers_bindings.h"
#include "modules/signal/signal_bindings.h"
#include "modules/soundfont/soundfont_bindings.h"
#include "panel_modules/panel_module_bindings.h"
#include "shell/shell_bindings.h"

// One call per folder, in this fixed order. Each folder defines its
// function in its own bindings file (for example modules/signal/
// signal_bindings.cpp: void bind_signal_modules(ModuleRegistry&)) and adds
// its call here.
void bind_all_module_factories(ModuleRegistry& r) {
    bind_engine_modules(r);
    bind_document_modules(r);
    bind_signal_modules(r);
    bind_midi_modules(r);
    bind_soundfont_modules(r);
    bind_file_modules(r);
    bind_sequencer_modules(r);
    bind_meter_modules(r);
    bind_control_modules(r);
    bind_panel_modules(r);
    bind_hosting_modules(r);
    bind_shell_modules(r);
}

void install_module_binders() {
    ModuleRegistry::InstallBinder(&bind_all_module_factories);
}
