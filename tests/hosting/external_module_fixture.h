#pragma once
// External modules in an engine built in code: the test module libraries
// (tests/plugins/module_library) copied into a module folder of their own
// and registered, and their engine objects made through their type entries
// the way the engine build makes them, each with a document double.

#include "tests/hosting/nested_plugin_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include "engine/ModuleRegistry.h"
#include "framework/message_box.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/ug_plugin.h"

#include <memory>
#include <string>
#include <vector>

struct external_module_rig {
    explicit external_module_rig(int sub_block_size = 32, double sample_rate = 44100.0);
    ~external_module_rig();
    external_module_rig(const external_module_rig&) = delete;
    external_module_rig& operator=(const external_module_rig&) = delete;

    // Copies a built test library ("probe.qvm", ...) in and registers it.
    void load(const std::string& library);
    // The registered type of that id; the test fails without one.
    Module_Info_Plugin& type(const char* id);
    // An engine object of the type, set up from a new document double on
    // the given engine (the rig's by default), not yet in any engine's
    // module list.
    ug_plugin& make(const char* id, QvAudioMaster* engine = nullptr);
    // make, then into the rig.
    ug_plugin& add(const char* id);
    test_document& document_of(const ug_base& m) const;

    template <class R> static R& record_of(const ug_plugin& m) {
        return *static_cast<R*>(m.instance().record);
    }

    module_folder folder;
    ModuleRegistry registry;
    qv::scoped_capture boxes;
    std::vector<std::unique_ptr<test_document>> documents; // outlive the modules
    module_rig rig;

private:
    qv::msg_handle next_handle_ = 0x6100;
};

// A host call made by the probe module through its host callback, now or
// inside its next process call (tests/plugins/module_library/probe_module.h).
intptr_t probe_call(ug_plugin& m, int32_t opcode, intptr_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0);
void probe_call_in_process(ug_plugin& m, int32_t opcode, intptr_t index = 0, intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0);
