/*
 * Puts document modules made by the registry into a box that switches programs, and builds their
 * DSP halves on an engine rig. Types are registered in the constructor because add() depends on
 * them.
 */
#include "tests/panel_modules/control_docs_fixture.h"

#include "engine/ModuleRegistry.h"
#include "panel_modules/panel_module_bindings.h"

namespace panel_test {

void program_box::SetCurrentPatch(int p) {
    // Stored before the children hear of it, so one that asks the box gets the new program.
    program = p;
    selected.push_back(p);
    for (CDocOb* c : children)
        if (auto* m = dynamic_cast<CUG*>(c)) m->OnPatchChange(p);
}

doc_rig::doc_rig() {
    plug_test::register_test_types();
    register_panel_module_classes();
    doc.app.engine = &rig.engine;
}

doc_rig::~doc_rig() {
    // Modules let go of their DSP objects before the members are destroyed.
    for (CDocOb* c : box.children)
        if (auto* m = dynamic_cast<CUG*>(c)) m->ForgetDspObject();
}

CUG* doc_rig::add(const char* type_id) {
    auto* m = dynamic_cast<CUG*>(ModuleRegistry::Instance().CreateDocObject(type_id));
    if (!m) return nullptr;
    box.adopt(m);
    m->Setup(false);
    return m;
}

ug_base* doc_rig::build(CUG* m) {
    m->BuildDsp(&rig.root, &rig.root);
    return m->GetDspObject();
}

CPlug2* plug(CUG* m, const char* name) {
    return m ? m->FindPlugByName(name) : nullptr;
}

} // namespace panel_test
