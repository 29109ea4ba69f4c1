/*
 * Takes a test library from the build folder to a working engine object: load copies and registers
 * it, type finds an entry by id, make creates and sets up the object, and add also puts it into
 * the rig. So load has to come first. Every object gets its own document double, kept in documents
 * and found again by address. The two probe functions pack a host call into one record and send it
 * through the module's dispatch.
 */
#include "tests/hosting/external_module_fixture.h"

#include "tests/plugins/module_library/probe_module.h"

#include "hosting/hosting_bindings.h"

#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

external_module_rig::external_module_rig(int sub_block_size, double sample_rate)
    : rig(sub_block_size, sample_rate) {
    // The hosting binder gives external modules their type entries and
    // engine objects (another test may have unbound them); the libraries
    // open only from the process registry's folder.
    bind_hosting_modules(registry);
    const CString path = (folder.path.string() + "/").c_str();
    registry.SetLibraryFolder(path);
    ModuleRegistry::Instance().SetLibraryFolder(path);
}

// The rig's own registry dies with it; the process registry lives on and would keep naming this
// rig's folder.
external_module_rig::~external_module_rig() {
    ModuleRegistry::Instance().SetLibraryFolder(CString());
}

void external_module_rig::load(const std::string& library) {
    const std::string path =
        folder.add((std::filesystem::path(QV_BINARY_DIR) / "tests/plugins" / library).string());
    registry.LoadModuleFile("", library.c_str(), path.c_str());
}

Module_Info_Plugin& external_module_rig::type(const char* id) {
    auto* t = dynamic_cast<Module_Info_Plugin*>(registry.LookupModule(id));
    if (!t) throw std::runtime_error(std::string("no module type ") + id);
    return *t;
}

ug_plugin& external_module_rig::make(const char* id, QvAudioMaster* engine) {
    Module_Info_Plugin& t = type(id);
    auto* m = dynamic_cast<ug_plugin*>(t.CreateDspObject());
    if (!m) throw std::runtime_error(std::string("no engine object of ") + id);
    auto doc = std::make_unique<test_document>();
    // The double is filled in completely before setup_from_document is given it. Handles count up
    // from 0x6100, so no two doubles of a rig share one.
    doc->engine = engine ? engine : &rig.engine;
    doc->type = &t;
    doc->title = id;
    doc->handle = next_handle_++;
    m->setup_from_document(doc.get());
    // Moving the unique_ptr, or growing the vector later, leaves the double at its address, so the
    // pointer the module was given stays good.
    documents.push_back(std::move(doc));
    return *m;
}

ug_plugin& external_module_rig::add(const char* id) {
    return rig.adopt(&make(id));
}

// Compares addresses, so a module set up from a document outside this rig ends in the exception.
test_document& external_module_rig::document_of(const ug_base& m) const {
    for (const auto& d : documents)
        if (d.get() == m.get_document_module()) return *d;
    throw std::runtime_error("no document double");
}

intptr_t probe_call(ug_plugin& m, int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    qvm_host_call c{opcode, index, value, ptr, opt};
    return m.dispatch(probe::op_call_now, 0, 0, &c);
}

// Returns nothing because the host's answer comes only in a later process call, after this
// function has ended.
void probe_call_in_process(ug_plugin& m, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                           float opt) {
    qvm_host_call c{opcode, index, value, ptr, opt};
    m.dispatch(probe::op_call_in_process, 0, 0, &c);
}
