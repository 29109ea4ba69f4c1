#pragma once
// Stand-ins for the document model's container and module, read from
// archives the patch tool writes (classes "CTestContainer" and
// "CTestModule", see tools/patchwriter/test_class_writers.cpp). The
// container builds an empty DSP container, or fails its build the way its
// "fault" field says.

#include "document/CDocOb.h"
#include "engine/dsp_document_module.h"
#include "shell/patch_container.h"

#include <vector>

class CTestModule : public CDocOb, public dsp_document_module {
    QV_DECLARE_SERIAL(CTestModule)

public:
    CTestModule() = default;
    explicit CTestModule(const CString& title) : title_(title) {}

    void Serialize(CArchive& ar) override;
    CString GetTitle() const override { return title_; }

    // dsp_document_module
    qv::msg_handle GetHandle() const override { return get_handle(); }
    QvAudioMaster* GetEngine() const override { return engine_; }
    Module_Info* GetModuleType() const override { return nullptr; }
    int GetPlugCount() const override { return 0; }
    document_plug_info GetPlugInfo(int) const override { return {}; }
    bool ClaimRefresh() override { return false; }
    void ReleaseRefresh() override {}
    bool IsRefreshPending() const override { return false; }

    // Idle calls: answers true this many times, then false.
    int idle_answers_left = 0;
    int idle_calls = 0;
    bool OnIdle() override {
        ++idle_calls;
        return idle_answers_left-- > 0;
    }

    QvAudioMaster* engine_ = nullptr;

private:
    CString title_;
};

class CTestContainer : public CDocOb, public patch_container, public doc_parent {
    QV_DECLARE_SERIAL(CTestContainer)

public:
    enum fault_kind : int32_t { no_fault = 0, feedback = 1, note_sources = 2, other_error = 3 };

    CTestContainer() = default;
    ~CTestContainer() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() const override { return title; }
    void SetTitle(const CString& t) override { title = t; }
    void Setup(bool loaded) override {
        ++setups, was_loaded = loaded;
        loaded_mark_in_setup = !document || document->IsLoaded();
    }
    document_services* GetDocument() override { return document ? document : CDocOb::GetDocument(); }

    // patch_container
    CDocOb* AsDocOb() override { return this; }
    void SetDocument(document_services* doc) override { document = doc; }
    int GetModuleCount() const override { return static_cast<int>(children.size()); }
    CDocOb* GetModule(int i) const override { return children.at(static_cast<size_t>(i)); }
    CDocOb* AddChild(CDocOb* child) override;
    bool IsSwitchedOff() const override { return off; }
    ug_container* BuildDsp(QvAudioMaster* engine) override;
    ug_container* GetDspContainer() const override { return dsp; }
    void ForgetDspObjects() override { dsp = nullptr; }

    // doc_parent
    CDocOb* ParentObject() override { return this; }
    void RemoveChild(CDocOb* child) override;

    CString title;
    bool off = false;
    int32_t fault = no_fault;
    std::vector<CDocOb*> children; // owned
    document_services* document = nullptr;
    ug_container* dsp = nullptr; // the engine's
    int setups = 0;
    bool was_loaded = false;
    // The document's load-complete mark while it was set up.
    bool loaded_mark_in_setup = true;
    int builds = 0;
};

// Registers both classes (idempotent).
void register_patch_container_doubles();
