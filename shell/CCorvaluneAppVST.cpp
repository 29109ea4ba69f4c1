#include "shell/CCorvaluneAppVST.h"

#include "framework/os.h"
#include "framework/vst2/AudioEffect.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/shell_classes.h"

CCorvaluneAppVST::CCorvaluneAppVST() = default;

CCorvaluneAppVST::~CCorvaluneAppVST() {
    SuspendAudio();
    DeleteDocument();
}

bool CCorvaluneAppVST::InitInstance() {
    if (!CCorvaluneAppBase::InitInstance()) return false;
    vendor_ = "Halvoren";
    RecordUiThread();
    const CString path = qv::library_path();
    if (path.IsEmpty()) return false;
    return LoadDocument(path);
}

bool CCorvaluneAppVST::LoadDocument(const CString& library_path) {
    DeleteDocument();
    register_shell_classes();
    SetLibraryPath(library_path);
    document_ = std::make_unique<CCorvaluneDocVST>(this);
    return document_->LoadEmbeddedPatch(library_path);
}

CCorvaluneDocBase* CCorvaluneAppVST::GetDocument() {
    return document_.get();
}

void CCorvaluneAppVST::DeleteDocument() {
    document_.reset();
}

void CCorvaluneAppVST::GetVendorAndProduct(CString& vendor, CString& product) {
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
