// The stored class names of modules, plugs and wires, and the document
// library's module binding.
#include "document/CControl.h"
#include "document/CContainer.h"
#include "document/CDocOb.h"
#include "document/CLine.h"
#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugGui.h"
#include "document/CPlugIO2.h"
#include "document/CPlugNameable.h"
#include "document/CPortal.h"
#include "document/CUG.h"
#include "document/CUG2.h"
#include "document/CUG_with_patches.h"
#include "document/document_bindings.h"
#include "engine/module_binding.h"

void register_module_and_plug_classes() {
    const CRuntimeClass* classes[] = {
        QV_RUNTIME_CLASS(CUG),
        QV_RUNTIME_CLASS(CUG_with_patches),
        QV_RUNTIME_CLASS(CContainer),
        QV_RUNTIME_CLASS(CUG2),
        QV_RUNTIME_CLASS(CPortal),
        QV_RUNTIME_CLASS(CLine2),
        QV_RUNTIME_CLASS(CLine),
        QV_RUNTIME_CLASS(CGraphicObject),
        QV_RUNTIME_CLASS(CPlug2),
        QV_RUNTIME_CLASS(CPlugNameable),
        QV_RUNTIME_CLASS(CPlugControled),
        QV_RUNTIME_CLASS(CPlugIO2),
        QV_RUNTIME_CLASS(CPlugFeature),
        QV_RUNTIME_CLASS(CPlugFeature2),
        QV_RUNTIME_CLASS(CPlugFeature3),
        QV_RUNTIME_CLASS(CPlugFeature4),
        QV_RUNTIME_CLASS(CPlugGui),
        QV_RUNTIME_CLASS(CPatchManager),
        QV_RUNTIME_CLASS(CControl),
    };
    for (const CRuntimeClass* c : classes) CRuntimeClass::Register(c);
}

namespace {
// A new container comes with its I/O module.
CDocOb* make_container(Module_Info* type) {
    auto* c = new (std::nothrow) CContainer(type);
    if (c) c->EnsureIoModule();
    return c;
}
} // namespace

void bind_document_modules(ModuleRegistry& r) {
    // Types registered without a document class of their own get a plain
    // module.
    Module_Info::SetPlainDocFactory(&make_doc_object<CUG>);
    // Parameter plugs become per-program parameters of their manager.
    CPlug2::SetPatchParameterMaker(
        [](CPatchManager* m, CPlug2* plug) { return m ? m->GetPatchParameter(plug) : nullptr; });
    r.BindDocFactory("Container", &make_container);
    r.BindDocFactory("Sub Panel", &make_doc_object<CPortal>);
    // Module types with a GUI side default to a module with a panel box.
    Module_Info2::SetGuiDocFactory(&make_doc_object<CUG2>);
}
