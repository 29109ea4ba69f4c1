#pragma once
// Stand-ins for what the engine reads of the application and of document
// modules, and a module that records what the engine does to it.

#include "engine/QvAudioMaster.h"
#include "engine/dsp_document_module.h"
#include "engine/engine_application.h"
#include "engine/message_rings.h"
#include "engine/shared_lookup_store.h"
#include "engine/ug_base.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct test_application : engine_application {
    qv::msg_handle handle = 0x5150;
    dsp_to_ui_que to_ui;
    int pending_value_calls = 0;
    audioMasterCallback host = nullptr;
    AEffect* effect = nullptr;

    qv::msg_handle GetApplicationHandle() const override { return handle; }
    lock_free_fifo* GetDspToUiQueue() override { return &to_ui; }
    void ApplyPendingValues() override { ++pending_value_calls; }
    audioMasterCallback GetHostCallback() const override { return host; }
    AEffect* GetEffect() const override { return effect; }
    // The instance's named tables, as the application object keeps them.
    shared_lookup_store tables;
    ULookup* GetLookupTable(const CString& name, int32_t key) override {
        return tables.GetLookupTable(name, key);
    }
    ULookup_Integer* GetLookupTableInteger(const CString& name, int32_t key) override {
        return tables.GetLookupTableInteger(name, key);
    }
    ULookup* FindLookupTable(const char* name) const override { return tables.FindLookupTable(name); }
    // The patch's vendor text when it brands itself.
    CString branded_vendor;
    CString GetBrandedVendor() override { return branded_vendor; }
    // The kinds' folder of file modules; none while empty.
    std::string folder;
    CString MakeFullPath(const CString& name, const CString& kind) const override;
    CFile* OpenFile(const CString& name, const CString& kind, unsigned open_mode,
                    qv::file_refusal* why = nullptr) override;
    // The object a file of the folder is opened into (a plain CFile when
    // unset), for tests that slow the disk down.
    std::function<std::unique_ptr<CFile>()> make_file;

    // The patch's embedded files, by name: OpenFile's answer when the
    // folder has no such file.
    std::map<std::string, std::vector<uint8_t>> files;

    // One message read back from the DSP-to-UI ring.
    struct message {
        qv::msg_handle handle;
        int32_t id;
        CString text;  // "mbox" and "prnt" only
        int32_t flags; // "mbox" only
    };
    std::vector<message> take_messages();
};

struct test_document : dsp_document_module {
    qv::msg_handle handle = 0;
    QvAudioMaster* engine = nullptr;
    Module_Info* type = nullptr;
    CString title;
    std::vector<document_plug_info> plugs;
    bool refresh_pending = false;

    qv::msg_handle GetHandle() const override { return handle; }
    QvAudioMaster* GetEngine() const override { return engine; }
    Module_Info* GetModuleType() const override { return type; }
    CString GetTitle() const override { return title; }
    int GetPlugCount() const override { return static_cast<int>(plugs.size()); }
    document_plug_info GetPlugInfo(int i) const override { return plugs.at(static_cast<size_t>(i)); }
    bool ClaimRefresh() override {
        const bool was = refresh_pending;
        refresh_pending = true;
        return !was;
    }
    void ReleaseRefresh() override { refresh_pending = false; }
    bool IsRefreshPending() const override { return refresh_pending; }
};

// Pins: 0 "In" (audio in), 1 "A" (float in), 2 "Out" (audio out),
// 3 "Value" (float out), 4 "B" (float in). Records every process piece,
// every handled event and every command.
class recording_module : public ug_base {
public:
    struct piece {
        int offset;
        int count;
        uint32_t clock; // module clock when the piece started
        bool operator==(const piece&) const = default;
    };
    struct handled {
        int32_t kind;
        uint32_t time;
        float a, b; // the float inputs' values at handling
    };

    recording_module() { set_process(&recording_module::process_record); }
    ug_base* create_instance() override { return new recording_module; }
    void list_interface(InterfaceObjectArray& pins) override;
    void handle_event(ug_event* e) override;
    void on_command(int32_t command, int32_t argument) override;

    // The static routine: records, counts the sleep countdown down and then
    // switches to process_sleep.
    void go_static() {
        set_process(&recording_module::process_static);
        reset_sleep_countdown();
    }
    void marker() { markers.push_back(clock); }

    std::vector<piece> pieces;
    std::vector<handled> events;
    std::vector<std::pair<int32_t, int32_t>> commands;
    std::vector<uint32_t> markers;
    // Runs inside every piece, after it was recorded.
    std::function<void(recording_module&, int offset, int count)> during;
    bool throw_in_process = false;

    float* in = nullptr;
    float* out = nullptr;
    float a = 0, b = 0, value = 0;

private:
    void process_record(int offset, int count);
    void process_static(int offset, int count);
};

// Several modules opened on one engine (what a container does for its
// voice), at the given sort numbers.
void start_modules(QvAudioMaster& engine, std::initializer_list<ug_base*> modules);

// The plugs of a module the engine made itself, with storage.
void make_plugs(ug_base& m, QvAudioMaster& engine);
