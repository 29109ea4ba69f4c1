/*
 * Ties one plug-in instance's document to the shared application base and to its host effect.
 * Start-up runs the base's part first, then records the UI thread, then loads the patch, replacing
 * any earlier document. Once a document has a top module and a root, its plugs can be wired to
 * host input and output modules. The host accessors yield null until an effect is set.
 */
#include "shell/CCorvaluneAppVST.h"

#include "document/CPlug2.h"
#include "document/CUG.h"
#include "engine/InterfaceObject.h"
#include "engine/ModuleRegistry.h"
#include "framework/os.h"
#include "shell/patch_container.h"
#include "framework/vst2/AudioEffect.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/process_start_up.h"

CCorvaluneAppVST::CCorvaluneAppVST() = default;

CCorvaluneAppVST::~CCorvaluneAppVST() {
    // The gate is closed first so that no audio call is inside the engine while the document goes.
    // Deleting here, not in the base destructor, keeps this class's overrides in force during the
    // teardown.
    SuspendAudio();
    DeleteDocument();
}

bool CCorvaluneAppVST::InitInstance() {
    return InitInstanceAt(qv::library_path());
}

bool CCorvaluneAppVST::InitInstanceAt(const CString& library_path) {
    if (!CCorvaluneAppBase::InitInstance()) return false;
    vendor_ = "Halvoren";
    RecordUiThread();
    if (library_path.IsEmpty()) return false;
    return LoadDocument(library_path);
}

bool CCorvaluneAppVST::LoadDocument(const CString& library_path) {
    DeleteDocument();
    // The module types get their classes before the patch makes any.
    run_process_start_up();
    SetLibraryPath(library_path);
    // Stored before loading, so GetDocument already answers with it while the patch is read. A
    // failed load leaves it in place: test the result, not the pointer.
    document_ = std::make_unique<CCorvaluneDocVST>(this);
    return document_->LoadEmbeddedPatch(library_path);
}

CCorvaluneDocBase* CCorvaluneAppVST::GetDocument() {
    return document_.get();
}

void CCorvaluneAppVST::DeleteDocument() {
    document_.reset();
}

void CCorvaluneAppVST::ConnectIoModules() {
    patch_container* top = document_ ? document_->GetTopModule() : nullptr;
    patch_container* root = document_ ? document_->GetRootContainer() : nullptr;
    auto* top_module = top ? dynamic_cast<CUG*>(top->AsDocOb()) : nullptr;
    if (!top_module || !root) return;
    const ModuleRegistry& registry = ModuleRegistry::Instance();
    std::unique_ptr<CDocOb> out_ob(registry.CreateDocObject("VST Output"));
    std::unique_ptr<CDocOb> in_ob(registry.CreateDocObject("VST Input"));
    auto* out = dynamic_cast<CUG*>(out_ob.get());
    auto* in = dynamic_cast<CUG*>(in_ob.get());
    // If either type is missing, both objects are freed here and the root stays unchanged.
    if (!out || !in) return;
    root->AddChild(out_ob.release());
    out->Setup(false);
    root->AddChild(in_ob.release());
    in->Setup(false);

    // Connecting to a spare plug adds the next one, so the lists are read
    // afresh for every plug.
    for (int i = 0; i < top_module->GetPlugCount(); ++i) {
        CPlug2* plug = top_module->GetPlugAt(i);
        if (!plug || plug->IsUnusedSpare()) continue;
        const bool output = plug->GetDirection() == DR_OUT;
        CUG* io = output ? out : in;
        CPlug2* partner = nullptr;
        // The last plug is the spare: with one at index 0, the first audio output takes 0,
        // connecting adds 1, and the second takes 1.
        if (plug->GetDatatype() == DT_AUDIO && io->GetPlugCount() > 0)
            partner = io->GetPlugAt(io->GetPlugCount() - 1);
        else if (plug->GetDatatype() == DT_MIDI)
            partner = io->FindPlugByName(output ? "MIDI In" : "MIDI Out");
        if (partner) plug->ConnectTo(partner);
    }
}

void CCorvaluneAppVST::GetVendorAndProduct(CString& vendor, CString& product) {
    // Without a document both strings keep the caller's values.
    if (!document_) return;
    vendor = document_->GetVendorText();
    product = document_->GetSecondProductText();
}

void CCorvaluneAppVST::ApplyPendingValues() {
    if (apply_pending_) apply_pending_();
}

audioMasterCallback CCorvaluneAppVST::GetHostCallback() const {
    return effect_ ? effect_->getAudioMaster() : nullptr;
}

AEffect* CCorvaluneAppVST::GetEffect() const {
    return effect_ ? effect_->getAeffect() : nullptr;
}
