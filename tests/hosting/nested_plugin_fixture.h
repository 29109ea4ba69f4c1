#pragma once
// Helpers of the nested plug-in tests: a module folder of their own, the
// test plug-in's forms (tests/plugins/nested) and an owner that records
// what the wrapper asks of it.

#include "hosting/VST_HostApp.h"
#include "hosting/VST_Wrapper.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The test plug-in's queries (effVendorSpecific index), as it answers them.
namespace nested_query {
constexpr VstInt32 op_count = vst_fourcc('O', 'p', 's', '#');
constexpr VstInt32 op_code = vst_fourcc('O', 'p', 'C', '@');
constexpr VstInt32 op_value = vst_fourcc('O', 'p', 'V', '@');
constexpr VstInt32 version = vst_fourcc('V', 'e', 'r', 's');
constexpr VstInt32 directory = vst_fourcc('D', 'i', 'r', ' ');
constexpr VstInt32 idle_calls = vst_fourcc('I', 'd', 'l', '#');
constexpr VstInt32 need_idle = vst_fourcc('N', 'e', 'e', 'd');
constexpr VstInt32 automate = vst_fourcc('A', 'u', 't', 'o');
constexpr VstInt32 set_rect = vst_fourcc('R', 'e', 'c', 't');
constexpr VstInt32 thread_calls = vst_fourcc('T', 'h', 'r', '#');
constexpr VstInt32 thread_wrong = vst_fourcc('T', 'h', 'r', 'X');
constexpr VstInt32 send_events = vst_fourcc('S', 'e', 'n', 'd');
constexpr VstInt32 time = vst_fourcc('T', 'i', 'm', 'e');
constexpr VstInt32 calls = vst_fourcc('C', 'a', 'l', '#');
constexpr VstInt32 call = vst_fourcc('C', 'a', 'l', '@'); // frames, + accumulating
constexpr VstInt32 midi_count = vst_fourcc('M', 'i', 'd', '#');
constexpr VstInt32 midi = vst_fourcc('M', 'i', 'd', '@');
constexpr VstInt32 paint = vst_fourcc('P', 'a', 'n', 't');       // value: the editor's colour on X
constexpr VstInt32 parent = vst_fourcc('P', 'r', 'n', 't');      // the window effEditOpen was given
constexpr VstInt32 editor_open = vst_fourcc('E', 'd', 'O', 'p'); // its X window exists
constexpr VstInt32 open_rect = vst_fourcc('R', 'O', 'p', 'n');   // ptr: the ERect it gives once open
constexpr VstInt32 choose_file = vst_fourcc('F', 'i', 'l', 'e'); // ptr: its text; value 1: from its own thread
constexpr int accumulating = 1000000;
} // namespace nested_query

// The built library of one form ("plain", "editor", ...).
std::string nested_form(const std::string& form);

// A folder of its own (its real path), removed with what it holds.
struct module_folder {
    module_folder();
    ~module_folder();
    module_folder(const module_folder&) = delete;
    module_folder& operator=(const module_folder&) = delete;

    // Copies a file in (under its own name unless one is given); its path.
    std::string add(const std::string& from, const std::string& name = "") const;
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Records the wrapper's requests; answers as a document module without an
// engine would, or with the time record given.
struct recording_host : VST_HostApp {
    int idle_requests = 0, idle_cancels = 0, display_updates = 0, set_times = 0;
    std::vector<std::pair<int, float>> automated;
    std::vector<std::vector<VstEvent*>> events; // each block the plug-in sent
    VstTimeInfo* time = nullptr;                // GetTime's answer; its samplePos counts the calls
    bool host_flag = false;

    void RequestIdle() override { ++idle_requests; }
    void CancelIdle() override { ++idle_cancels; }
    void ProcessEvents(VstEvents* e) override;
    int SetTime(VstTimeInfo*) override { return ++set_times; }
    VstTimeInfo* GetTime(int) override;
    int GetSampleRate() override { return 48000; }
    int GetBlockSize() override { return 96; }
    // Chooses `chosen` (none: cancels), noting what it was asked.
    int OpenFileSelector(int mode, CString& kind, CString& path) override;
    CString chosen;
    std::vector<std::string> selector_requests; // "mode|kind|path"
    void Automate(int index, float value) override { automated.emplace_back(index, value); }
    bool GetHostFlag() override { return host_flag; }
    void UpdateDisplay() override { ++display_updates; }
};

// A wrapper over a recording host, loading from a module folder of its own.
struct nested_rig {
    explicit nested_rig(int deadline_ms = VST_Wrapper::default_deadline_ms);
    // Copies the form into the folder and loads it; LoadPlugin's answer.
    int load(const std::string& form);
    VstIntPtr query(VstInt32 code, VstIntPtr value = 0, void* ptr = nullptr) {
        return wrapper.VendorSpecific(code, value, ptr, 0);
    }
    // The host callback as the loaded plug-in calls it.
    VstIntPtr host_call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                        float opt = 0);
    // The (opcode, value) pairs the plug-in was dispatched, from its log.
    std::vector<std::pair<int, int>> dispatched();

    module_folder folder;
    recording_host host;
    VST_Wrapper wrapper;
    std::string path; // of the last form loaded
};

// The (opcode, value) pairs a closed plug-in wrote beside itself.
std::vector<std::pair<int, int>> closed_log(const std::string& library);
