#include "panel_modules/panel_module_bindings.h"

#include "engine/module_binding.h"
#include "panel_modules/CFeedbackDelay.h"
#include "panel_modules/CSwitch.h"

void register_panel_module_classes() {
    // Feedback delay and switch documents.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CFeedbackDelay));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CSwitch));
}

void bind_panel_modules(ModuleRegistry& r) {
    register_panel_module_classes();

    // Feedback delay and switch documents.
    bind_doc_class<CFeedbackDelay>(r, "Feedback Delay");
    bind_doc_class<CSwitch>(r, "Switch (1->Many)");
    bind_doc_class<CSwitch>(r, "Switch (Many->1)");
}
