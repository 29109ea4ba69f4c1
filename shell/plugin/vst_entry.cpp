// The library's entry point. Built into each plug-in target only (see
// qv_add_corvalune_plugin), never into a library the tests link.
#include "framework/vst2/vst2_entry.h"
#include "shell/corvalune_main.h"

QV_VST2_ENTRY(corvalune_main)
