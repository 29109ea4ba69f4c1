#pragma once
// Module types, a container, a document and an application for the tests of
// plugs, wires and modules. The types are registered in the process
// registry once, so that archives find them by id.

#include "document/CDocOb.h"
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CUG.h"
#include "document/wire_container.h"
#include "engine/QvAudioMaster.h"
#include "engine/ug_base.h"

#include "framework/CFile.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plug_test {

// "Plug Test" (structure-view type) pins, in pin order.
enum : int {
    AUDIO_IN,    // audio in, "0"
    FLOAT_IN,    // float in, "1.5"
    AUDIO_OUT,   // audio out
    ENUM_OUT,    // enum out
    ENUM2_IN,    // enum in, list "A,B"
    ENUM3_IN,    // enum in, list "A,B,C"
    ENUM3_LOOSE, // enum in, list "A,B,C", flag 0x4000
    MIDI_IN,     // MIDI in
    VALUE_OUT,   // float out holding a value (0x20), "0"
    SPARE_IN,    // audio in, auto-duplicating and renaming (0xC)
    FEATURE_IN,  // float feature in (0x400)
    FEATURE_OUT, // float feature out (0x400)
    FLOAT_OUT,   // float out
    AUTO_ENUM,   // enum in, list "{AUTO}"
    TEXT_IN,     // text in, file filter "*.wav" (0x10)
    MIDI_OUT,    // MIDI out
    PATCH_IN,    // float feature in, per-program (0x8400)
    PIN_COUNT
};

// Registered once: "Plug Test", "Plug Test Box" (a container-like module
// with one pass-through pin), "Plug Test IO" (its I/O module, type flag 4,
// one pass-through pin), "Plug Test Gui" (two GUI pins, three DSP pins).
// The first three make test_dsp objects.
void register_test_types();
Module_Info* type(const char* id);

// A DSP object that records the commands queued for it.
class test_dsp : public ug_base {
public:
    ug_base* create_instance() override { return new test_dsp; }
    void queue_command(int32_t command, int32_t argument) override {
        commands.emplace_back(command, argument);
    }
    std::vector<std::pair<int32_t, int32_t>> commands;
};

struct test_app : application_services {
    bool running = false;
    int stops = 0, restarts = 0;
    QvAudioMaster* engine = nullptr;
    QvAudioMaster* GetEngine() override { return engine; }
    // With record_idle set: the objects that asked for idle calls and have
    // not been dropped (a test that sets it outlives the objects).
    bool record_idle = false;
    std::vector<CDocOb*> idle_clients;
    void AddIdleClient(CDocOb* ob) override {
        if (record_idle && std::find(idle_clients.begin(), idle_clients.end(), ob) == idle_clients.end())
            idle_clients.push_back(ob);
    }
    void RemoveIdleClient(CDocOb* ob) override {
        if (record_idle)
            idle_clients.erase(std::remove(idle_clients.begin(), idle_clients.end(), ob), idle_clients.end());
    }
    // Where the patch came from; none unless a test gives one.
    patch_origin* origin = nullptr;
    patch_origin* GetPatchOrigin() override { return origin; }
    void ShowHelp(const CString&) override {}
    bool IsEngineRunning() override { return running; }
    void StopEngine() override {
        ++stops;
        running = false;
    }
    void RestartEngine() override {
        ++restarts;
        running = true;
    }
    // The file dialog; none unless a test gives one.
    fx_file_services* file_dialog = nullptr;
    fx_file_services* GetFileServices() override { return file_dialog; }
    // Files by name, opened as read-only memory files.
    std::map<std::string, std::vector<uint8_t>> files;
    CFile* OpenFile(const CString& name, const CString&, unsigned, qv::file_refusal* why = nullptr) override {
        auto f = files.find(name.c_str());
        if (f == files.end() && why) *why = {qv::file_refusal::missing, name, {}};
        return f == files.end() ? nullptr : new CMemFile(f->second.data(), f->second.size());
    }
};

struct test_doc : document_services {
    int modified = 0;
    // The load-complete mark a test clears to stand for a patch being read.
    bool loaded = true;
    test_app app;
    std::vector<std::pair<int, std::string>> views; // kind, caption
    void SetModifiedFlag() override { ++modified; }
    void OpenView(CDocOb*, int kind, const CString& caption) override {
        views.emplace_back(kind, caption.c_str());
    }
    application_services* GetApplication() override { return &app; }
    bool IsLoaded() const override { return loaded; }
};

// A container that owns its children (modules first, wires after them) and
// makes wires and its I/O module ("Plug Test IO") on request.
class test_container : public CUG, public doc_parent, public wire_container {
public:
    explicit test_container(Module_Info* t = type("Plug Test Box"), test_doc* doc = nullptr);
    ~test_container() override;

    // A new module of the type, added as a child.
    CUG* add(const char* type_id);
    CUG* adopt(CUG* module);
    int wire_count() const;

    CDocOb* ParentObject() override { return this; }
    void RemoveChild(CDocOb* child) override;
    CLine2* CreateWire(CPlug2* from, CPlug2* to) override;
    CUG* GetIoModule() override;
    document_services* GetDocument() override { return doc_ ? doc_ : CUG::GetDocument(); }

    std::vector<CDocOb*> children;
    int io_modules_made = 0;

private:
    test_doc* doc_;
};

// Records notifications.
struct listener : Notifiable {
    std::vector<int> codes;
    std::vector<intptr_t> data;
    std::vector<std::string> texts; // of code 10, whose datum is a text
    bool detach_on_leave = true;
    void OnNotify(Notifier* sender, int code, intptr_t datum) override {
        codes.push_back(code);
        data.push_back(datum);
        if (code == NOTIFY_TEXT_CHANGED) texts.emplace_back(reinterpret_cast<const CString*>(datum)->c_str());
        if (detach_on_leave && (code == NOTIFY_DESTROYED || code == NOTIFY_LEAVING))
            sender->RemoveListener(this);
    }
    int count(int code) const;
};

// The plugs of a module with that pin index, in plug order.
std::vector<CPlug2*> plugs_of_pin(CUG* m, int pin);

// Plug n of a module's pin p.
inline CPlug2* pin(CUG* m, int p, int n = 0) {
    return plugs_of_pin(m, p).at(static_cast<size_t>(n));
}

} // namespace plug_test
