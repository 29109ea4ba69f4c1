#pragma once
// The plug-in build of the application object: it loads the patch carried
// by the library (or the ".dat" file beside it), knows its effect, and
// answers the host's vendor text.

#include "shell/CCorvaluneAppBase.h"

#include <functional>
#include <memory>

class AudioEffect;
class CCorvaluneDocVST;

class CCorvaluneAppVST : public CCorvaluneAppBase {
public:
    CCorvaluneAppVST();
    ~CCorvaluneAppVST() override;

    // The base's start-up; then vendor "Halvoren", the calling thread as the
    // UI thread, and the patch of this library. False when the library's
    // path is unknown or the patch does not load.
    bool InitInstance() override;
    // The same for the library at that path.
    bool InitInstanceAt(const CString& library_path);
    // Replaces the document with one loaded for the library at that path
    // (its resource, else the ".dat" named after it); whether a root
    // container exists afterwards.
    bool LoadDocument(const CString& library_path);
    CCorvaluneDocBase* GetDocument() override;
    CCorvaluneDocVST* GetVstDocument() const { return document_.get(); }
    void DeleteDocument();
    // Adds "VST Output" and "VST Input" to the root container and wires the
    // top module's audio and MIDI plugs to them: audio outputs to the output
    // module's spare "Audio" plug (its last), audio inputs from the input
    // module's, MIDI to "MIDI In" and from "MIDI Out". Nothing when the top
    // module is not a module document object or the types are unknown.
    void ConnectIoModules();

    // The document's vendor text and its second product text.
    void GetVendorAndProduct(CString& vendor, CString& product) override;
    const CString& GetOwnVendorText() const { return vendor_; }

    // The effect this application belongs to (set by the effect), and what
    // the engine calls at the start of a block whose application work was
    // flagged (the effect's pending host parameters).
    void SetEffect(AudioEffect* effect) { effect_ = effect; }
    AudioEffect* GetEffectObject() const { return effect_; }
    void SetPendingValuesHook(std::function<void()> apply) { apply_pending_ = std::move(apply); }

    // engine_application
    void ApplyPendingValues() override;
    audioMasterCallback GetHostCallback() const override;
    AEffect* GetEffect() const override;

private:
    AudioEffect* effect_ = nullptr;
    std::unique_ptr<CCorvaluneDocVST> document_;
    CString vendor_;
    std::function<void()> apply_pending_;
};
