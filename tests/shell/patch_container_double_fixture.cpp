/*
 * Loads a small tree of modules and containers from an archive, then answers a build request with
 * a DSP container or with the exception its fault value selects. Serialize() fills the children
 * that BuildDsp() later searches for the two modules a feedback error names. A container owns its
 * children from loading or AddChild() until RemoveChild() or its destructor.
 */
#include "tests/shell/patch_container_double_fixture.h"

#include "engine/QvException.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CObList.h"

#include <algorithm>
#include <stdexcept>

QV_IMPLEMENT_SERIAL(CTestModule, CDocOb, 1)
QV_IMPLEMENT_SERIAL(CTestContainer, CDocOb, 1)

namespace {
struct test_dsp_module : ug_base {
    ug_base* create_instance() override { return new test_dsp_module; }
};

ug_base* dsp_module_for(CTestModule* doc, QvAudioMaster* engine, ug_container* into) {
    auto* m = new test_dsp_module;
    // Set before setup_from_document(), which is handed this document module and can ask it for
    // its engine.
    doc->engine_ = engine;
    m->setup_from_document(doc);
    into->add_module(m);
    return m;
}
} // namespace

void register_patch_container_doubles() {
    CRuntimeClass::Register(CTestModule::ThisClass());
    CRuntimeClass::Register(CTestContainer::ThisClass());
}

void CTestModule::Serialize(CArchive& ar) {
    ar >> title_;
}

CTestContainer::~CTestContainer() {
    for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
}

void CTestContainer::Serialize(CArchive& ar) {
    // The fields are read in the order they were written, with the children last.
    ar >> title >> off >> fault;
    CObList list;
    try {
        list.LoadOwned(ar);
    } catch (...) {
        // Children read before the failure are this container's to delete.
        for (CObject* ob : list) delete ob;
        throw;
    }
    for (CObject* ob : list) {
        auto* child = dynamic_cast<CDocOb*>(ob);
        if (!child) {
            // An object that is no CDocOb cannot be listed as a child, so it is deleted here
            // rather than leaked.
            delete ob;
            continue;
        }
        child->SetParent(this);
        children.push_back(child);
    }
}

CDocOb* CTestContainer::AddChild(CDocOb* child) {
    child->SetParent(this);
    children.push_back(child);
    return child;
}

void CTestContainer::RemoveChild(CDocOb* child) {
    auto it = std::find(children.begin(), children.end(), child);
    // Takes the child off the list without deleting it, so ownership passes to the caller; an
    // unknown child changes nothing.
    if (it != children.end()) children.erase(it);
}

ug_container* CTestContainer::BuildDsp(QvAudioMaster* engine) {
    ++builds;
    // Stored before any throw, so GetDspContainer() still returns the container after a failed
    // build, until ForgetDspObjects() clears it.
    dsp = new ug_container;
    dsp->set_engine(engine);
    if (fault == no_fault) return dsp;
    if (fault == other_error) throw std::runtime_error("no adder for this datatype");
    if (fault == note_sources) throw QvException(QvException::second_note_source, dsp, nullptr);
    // A loop between the first two modules found in this container or its
    // child containers (first feeds second).
    std::vector<CTestModule*> modules;
    // Looks one level down only, in child order: a module A followed by a container holding B
    // gives A, then B.
    for (CDocOb* c : children) {
        if (auto* m = dynamic_cast<CTestModule*>(c)) modules.push_back(m);
        if (auto* sub = dynamic_cast<CTestContainer*>(c))
            for (CDocOb* cc : sub->children)
                if (auto* m = dynamic_cast<CTestModule*>(cc)) modules.push_back(m);
    }
    // With fewer than two modules to name, the container stands at both ends of the loop.
    if (modules.size() < 2) throw QvException(QvException::feedback_path, dsp, dsp);
    ug_base* first = dsp_module_for(modules[0], engine, dsp);
    ug_base* second = dsp_module_for(modules[1], engine, dsp);
    throw QvException(QvException::feedback_path, first, second);
}
