#pragma once
// A "VST Plugin" engine module in an engine built in code: a wrapper over a
// test plug-in, a document double that hands out the plug-in's exposed
// parameters, and small MIDI sources and sinks around the module.

#include "tests/hosting/nested_plugin_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include "document/parameter_vst.h"
#include "engine/midi_io.h"
#include "hosting/ug_vst_plugin.h"
#include "hosting/vst_exposed_parameters.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The document module as the engine module sees it: the plug-in's
// parameters, whose values it records instead of sending them on.
struct vst_plugin_document : test_document, vst_exposed_parameters, hosted_plugin_parameters {
    std::vector<std::unique_ptr<parameter_vst>> parameters;
    std::vector<float> values;  // by parameter index
    ug_vst_plugin* module = nullptr;

    parameter_vst& add_parameter(int controller, int nrpn = 0);

    int GetExposedParameterCount() const override { return static_cast<int>(parameters.size()); }
    parameter_vst* GetExposedParameter(int i) const override { return parameters.at(static_cast<size_t>(i)).get(); }

    bool CanBeAutomated(int) override { return true; }
    float GetParameter(int index) override { return values.at(static_cast<size_t>(index)); }
    void SetParameter(int index, float value) override { values.at(static_cast<size_t>(index)) = value; }
    CString GetParameterName(int) override { return {}; }
    CString GetParameterDisplay(int) override { return {}; }
    CString GetParameterLabel(int) override { return {}; }
    void UpdateMidiAutomation() override {
        if (module) module->rebuild_automation_map();
    }
    int GetCurrentProgram() override { return 0; }
    void SetCurrentProgram(int) override {}
    CString GetProgramName() override { return {}; }
    void SetProgramName(const CString&) override {}
    int GetProgramCount() override { return 0; }
    CString GetProgramNameAt(int) override { return {}; }
};

// The document module's host side: MIDI the plug-in sends goes to the
// engine module.
struct forwarding_host : recording_host {
    ug_vst_plugin* module = nullptr;
    void ProcessEvents(VstEvents* e) override {
        if (module) module->on_plugin_midi_out(e);
    }
};

// Sends what the test gives it on its one MIDI output.
class midi_feeder : public ug_base {
public:
    ug_base* create_instance() override { return new midi_feeder; }
    void list_interface(InterfaceObjectArray& pins) override;
    void send(uint32_t time, uint32_t message) const { out.send({time, static_cast<int32_t>(message)}); }
    midi_output out;
};

// Records what reaches its one MIDI input.
class midi_catcher : public ug_base {
public:
    ug_base* create_instance() override { return new midi_catcher; }
    void list_interface(InterfaceObjectArray& pins) override;
    void post_midi_event(uint32_t time, int32_t message, UPlug*) override {
        seen.push_back({time, message});
    }
    std::vector<midi_record> seen;
    midi_input in;
};

// A bool output set from the test between runs, announced at a time.
class bool_source : public ug_base {
public:
    ug_base* create_instance() override { return new bool_source; }
    void list_interface(InterfaceObjectArray& pins) override;
    void set(uint32_t time, bool v);
    bool value = false;
};

struct vst_module_options {
    int inputs = 2, outputs = 2; // audio plugs
    bool replacing_fix = false, alignment_fix = false, automation = false;
    int channel = -1;
};

struct vst_module_rig {
    explicit vst_module_rig(int sub_block_size = 64);

    // Copies the library into the module folder and loads it; LoadPlugin's
    // answer.
    int load(const std::string& library);
    // The module over the loaded plug-in, with plugs for the options.
    ug_vst_plugin& build(const vst_module_options& options = {});
    // The plug index of an audio input or output.
    int input_plug(int k) const { return ug_vst_plugin::pn_signal_in + k; }
    int output_plug(int k) const { return ug_vst_plugin::pn_signal_in + options.inputs + k; }
    int fix_plug(int pin) const { return module->plug_count() - (ug_vst_plugin::pn_midi_automation - pin) - 1; }
    VstIntPtr query(VstInt32 code, VstIntPtr value = 0) { return wrapper.VendorSpecific(code, value, nullptr, 0); }
    // The frames of each process call (accumulating calls + accumulating).
    std::vector<int> calls();

    module_folder folder;
    forwarding_host host;
    VST_Wrapper wrapper{&host};
    vst_plugin_document doc;
    vst_module_options options;
    module_rig rig;
    ug_vst_plugin* module = nullptr;
};
