#pragma once
// The entry point of a plug-in library. Hosts on Linux look up
// "VSTPluginMain" first and "main" after it; both names lead to one function.
// On Windows the plug-in's .def file names the exports (cmake/QvWindows.cmake):
// an alias here would give no export there, and i686 hosts know "main" only.
// Use QV_VST2_ENTRY exactly once, in a source of the plug-in target itself
// (never in a shared library of the project: its "main" would meet the test
// program's), and build the target with qv_add_plugin(), whose version script
// exports these two names and nothing else.
//
//   AEffect* create_my_effect(audioMasterCallback host);   // null: no effect
//   QV_VST2_ENTRY(create_my_effect)

#include "framework/boundary.h"
#include "framework/vst2/vst2_abi.h"

#if defined(_WIN32)
#define QV_VST2_ENTRY(create)                                                                                \
    extern "C" AEffect* VSTPluginMain(audioMasterCallback host) {                                            \
        return ::qv::guarded<AEffect*>("main", nullptr, [host]() -> AEffect* { return create(host); });      \
    }
#else
#define QV_VST2_ENTRY(create)                                                                                \
    extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {     \
        return ::qv::guarded<AEffect*>("main", nullptr, [host]() -> AEffect* { return create(host); });      \
    }                                                                                                        \
    /* A C++ function may not be called main with this signature: its symbol is named instead. */            \
    extern "C" AEffect* qv_vst2_main_entry(audioMasterCallback host) __asm__("main")                         \
        __attribute__((alias("VSTPluginMain"), visibility("default")));
#endif
