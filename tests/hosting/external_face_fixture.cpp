/*
 * Registers the gain library once for the whole process and gives tests the means to drive its GUI
 * side. Each gain_library sets the document factories, points the process registry at the folder
 * and resets the library's settings, which its next GUI instances read. The probe_of, face_call,
 * opcodes_heard and last_call helpers then work on the probe record that such an instance leaves
 * in library_1. Settings and probe are plain memory shared with the loaded library, so the library
 * has to stay loaded while they are used.
 */
#include "tests/hosting/external_face_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "hosting/CPlugin.h"
#include "hosting/hosting_bindings.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace external_face_test {

namespace {

// The error_code form reports failure without throwing: an exception leaving an atexit handler
// would end the process in std::terminate.
void remove_gain_folder() {
    std::error_code ec;
    fs::remove_all(gain_library::folder(), ec);
}

// Once a run: the folder, its copy of the library and the type.
void register_gain_library() {
    static const bool registered = [] {
        const fs::path dir = gain_library::folder();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Owner access only, because a library in a folder that others may write to is refused
        // before it loads.
        fs::permissions(dir, fs::perms::owner_all);
        fs::copy_file(fs::path(QV_BINARY_DIR) / "tests/plugins/gain_module.qvm",
                      gain_library::library_path());
        std::atexit(&remove_gain_folder);
        ModuleRegistry& r = ModuleRegistry::Instance();
        r.SetLibraryFolder((dir.string() + "/").c_str());
        r.LoadModuleFile("", "gain_module.qvm", gain_library::library_path().c_str());
        return true;
    }();
    (void)registered;
}

} // namespace

fs::path gain_library::folder() {
    return fs::temp_directory_path() / ("qv_gain_modules_" + std::to_string(::getpid()));
}

gain_library::gain_library() {
    // The binders first: they bind the factories (which another test may
    // have replaced since).
    ModuleRegistry::Instance();
    register_hosting_classes();
    Module_Info_Plugin::SetDocumentFactories(&make_doc_object<CPlugin>, &make_doc_object<CPlugin2>);
    register_gain_library();
    // Registration sets the folder on the first call only, while every destructor takes it away,
    // so each later gain_library has to set it again.
    ModuleRegistry::Instance().SetLibraryFolder((folder().string() + "/").c_str());
    // Runs last because settings() needs the registered type and its folder. The library stays
    // loaded between tests, so without this reset one test's settings would reach the next.
    settings() = qvm_face_settings{};
}

gain_library::~gain_library() {
    ModuleRegistry::Instance().SetLibraryFolder(CString());
}

Module_Info_Plugin* gain_library::type() const {
    return dynamic_cast<Module_Info_Plugin*>(ModuleRegistry::Instance().LookupModule(gain_id));
}

CPlugin2* gain_library::make() const {
    auto* m = dynamic_cast<CPlugin2*>(ModuleRegistry::Instance().CreateDocObject(gain_id));
    if (m) m->Setup(false);
    return m;
}

qvm_face_settings& gain_library::settings() const {
    Module_Info_Plugin* t = type();
    if (!t || !t->LoadLibrary()) throw std::runtime_error("the gain library does not load");
    // RTLD_NOLOAD gives a handle only to a library already in memory and never loads one. It still
    // adds a reference, which dlclose gives back; the type's own load keeps the function found
    // here valid.
    void* library = ::dlopen(library_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) throw std::runtime_error("the gain library is not loaded");
    auto settings = reinterpret_cast<qvm_face_settings_fn>(::dlsym(library, "gain_module_face_settings"));
    ::dlclose(library);
    if (!settings) throw std::runtime_error("the gain library has no face settings");
    return *settings();
}

std::vector<uint8_t> with_module_id(std::vector<uint8_t> patch, const std::string& id) {
    const std::string from = gain_id;
    if (id.size() != from.size()) throw std::invalid_argument("ids of another length move the patch's bytes");
    // Each search resumes where copy stopped writing, so replacing "test.gain" by itself also
    // ends. The id must have nine characters: "test.gai2" fits, "test.gain2" throws.
    for (auto at = std::search(patch.begin(), patch.end(), from.begin(), from.end()); at != patch.end();
         at = std::search(at, patch.end(), from.begin(), from.end()))
        at = std::copy(id.begin(), id.end(), at);
    return patch;
}

qvm_face_probe* probe_of(const CPlugin2& m) {
    const qvm_gui_instance* gui = m.GetGuiInstance();
    return gui ? reinterpret_cast<qvm_face_probe*>(gui->library_1) : nullptr;
}

// Calls through the function pointer held in the probe, passing the module's own GUI instance, so
// the call enters the host as one from the library would.
intptr_t face_call(const CPlugin2& m, int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) {
    const qvm_face_probe* p = probe_of(m);
    if (!p) throw std::runtime_error("the module has no GUI instance");
    return p->host(const_cast<qvm_gui_instance*>(m.GetGuiInstance()), opcode, index, value, ptr, opt);
}

std::vector<int32_t> opcodes_heard(const qvm_face_probe& p) {
    std::vector<int32_t> heard;
    // The calls lie in a ring, slot i % QVM_PROBE_CALLS. With 64 slots and a count of 70, first is
    // 6: the loop reads slots 6 to 63, then 0 to 5, which is oldest to newest.
    const int32_t first = p.count > QVM_PROBE_CALLS ? p.count - QVM_PROBE_CALLS : 0;
    for (int32_t i = first; i < p.count; ++i) heard.push_back(p.calls[i % QVM_PROBE_CALLS].opcode);
    return heard;
}

const qvm_probe_call* last_call(const qvm_face_probe& p, int32_t opcode) {
    const int32_t first = p.count > QVM_PROBE_CALLS ? p.count - QVM_PROBE_CALLS : 0;
    // The test compares before it decrements, so the body sees count - 1 down to first, and a
    // count of 0 skips it. The result points into the ring and is overwritten once enough later
    // calls arrive.
    for (int32_t i = p.count; i-- > first;)
        if (p.calls[i % QVM_PROBE_CALLS].opcode == opcode) return &p.calls[i % QVM_PROBE_CALLS];
    return nullptr;
}

// Searches depth first and tests a child before its descendants. Matching on the owner keeps two
// modules of one type on the same panel apart.
CVisualOb* face_widget_in(CVisualOb* visual, const CPlugin2* m) {
    if (!visual) return nullptr;
    std::unique_ptr<it_visual_ob> it(visual->CreateChildIterator());
    for (it->First(); !it->IsDone(); it->Next()) {
        CVisualOb* child = it->CurrentItem();
        if (auto* w = dynamic_cast<owner_drawn_widget*>(child); w && w->owner() == m) return child;
        if (CVisualOb* deeper = face_widget_in(child, m)) return deeper;
    }
    return nullptr;
}

} // namespace external_face_test
