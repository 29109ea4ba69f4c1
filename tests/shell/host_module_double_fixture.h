#pragma once
// A top module as the effect sees it, read from archives the patch tool
// writes (class "CTestHostModule", see tools/patchwriter/
// test_class_writers.cpp): plug counts, programs with names, and host
// parameters that record what the effect does with them. Its chunk is the
// current program and the program names, as text.

#include "document/generic_parameter.h"
#include "engine/InterfaceObject.h"
#include "engine/notification_codes.h"
#include "shell/host_parameter.h"
#include "shell/host_top_module.h"
#include "tests/shell/patch_container_double_fixture.h"

#include <atomic>
#include <string>
#include <vector>

// A parameter that keeps its value and counts the effect's calls.
struct test_host_parameter : host_parameter {
    test_host_parameter(const CString& name, bool output) : name(name), output(output) {}

    float get_value() override { return value.load(); }
    void set_value(float v) override { value = v, ++ui_sets; }
    void hold_value(float v) override { value = v, ++holds; }
    void set_value_from_host(float v, QvAudioMaster&) override { from_host.push_back(v); }
    void follow_engine(QvAudioMaster&) override { ++follows; }
    CString get_label() override { return "dB"; }
    CString get_display() override { return CString::Formatted("%.2f", value.load()); }
    CString get_name() override { return name; }
    bool can_be_automated() override { return automatable; }
    bool is_output() override { return output; }
    void attach(AudioEffect* e, int index) override { effect = e, host_index = index; }

    CString name;
    bool output;
    bool automatable = true;
    std::atomic<float> value{0.0f};
    int ui_sets = 0;
    std::atomic<int> holds{0};
    int follows = 0; // program changes the engine made
    std::vector<float> from_host; // in the order the blocks applied them
    AudioEffect* effect = nullptr;
    int host_index = -1;
};

// The container's "Program" parameter: its value text is the program number.
struct test_program_parameter : generic_parameter {
    CString GetUnits() const override { return ""; }
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return true; }
    bool IsEditable() const override { return true; }
    CString GetValueText() const override { return text; }
    void SetValueText(const CString& t) override {
        text = t;
        Notify(NOTIFY_VALUE_CHANGED);
    }
    CString GetName() const override { return "Program"; }
    void SetName(const CString&) override {}
    int GetDatatype() const override { return DT_INT; }
    CString GetEnumList() const override { return ""; }
    CString GetHint() const override { return ""; }
    CString GetFileFilter() const override { return ""; }
    bool IsFileName() const override { return false; }

    CString text = "0";
};

class CTestHostModule : public CTestContainer, public host_top_module {
    QV_DECLARE_SERIAL(CTestHostModule)

public:
    void Serialize(CArchive& ar) override;

    // host_top_module
    void SetCurrentPatch(int program) override;
    int GetCurrentPatch() override { return current; }
    bool ReachesPatchSelect() override { return patch_select; }
    generic_parameter* FindProgramParameter() override { return &program_parameter; }
    qv::msg_handle GetPatchManagerHandle() override { return manager_handle; }
    CString GetProgramName() override { return GetPatchName(current); }
    void SetProgramName(const CString& name) override;
    CString GetPatchName(int index) override;
    void CopyCurrentProgram(int destination) override;
    int GetChunk(void** data, bool is_preset) override;
    int SetChunk(const void* data, int byte_size, bool is_preset) override;
    int CountAudioPlugs(int direction) override { return direction == 0 ? inputs : outputs; }
    bool HasMidiInPlug() override { return midi_in; }
    bool HasMidiOutPlug() override { return midi_out; }
    bool GetAudioOutputName(int n, CString& name) override;
    void CollectHostParameters(std::vector<host_parameter*>& into) override;

    int32_t inputs = 0;
    int32_t outputs = 2;
    bool midi_in = false;
    bool midi_out = false;
    bool patch_select = false;
    std::vector<CString> programs;
    std::vector<CString> params; // '>' first: an output
    int current = 0;
    int patch_sets = 0;
    qv::msg_handle manager_handle = 0x7A11; // where "patc" goes in the engine
    std::vector<test_host_parameter*> made; // owned by the effect
    std::string chunk;
    test_program_parameter program_parameter;
};

// Registers the container doubles and this class (idempotent).
void register_host_module_double();
