// Module types of external module libraries: what a library's records and
// opcodes make of a type, duplicates across files, the three instance
// kinds and their host callbacks. The engine objects are a double here.
#include "engine/ModuleRegistry.h"
#include "engine/ug_base.h"
#include "framework/message_box.h"
#include "hosting/Module_Info_Plugin.h"
#include "test_paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Host and library read these records as raw memory. A field added or resized on one side would
// make the other read the wrong bytes, so the build stops here instead.
static_assert(sizeof(qvm_properties) == 48 && offsetof(qvm_properties, kept_value) == 40);
static_assert(offsetof(qvm_main_instance, process) == 88 && offsetof(qvm_engine_instance, event) == 56);

namespace {

// Stands in for the real engine object: it notes the opcode of each host call and answers with a
// number derived from it, so tests can check that a callback reached this very object.
class double_engine : public ug_base, public external_engine_object {
public:
    explicit double_engine(bool newer) : newer_(newer) {}
    ug_base* create_instance() override { return nullptr; }
    ug_base* engine_module() override { return this; }
    void list_pins(InterfaceObjectArray& pins) override {
        // Asks for pins by index until the library answers 0: with two pins, 0 and 1 are added and
        // 2 ends the list. The record is zeroed anew each time, so a field the library leaves
        // unset can't carry over from the pin before.
        for (int i = 0;; ++i) {
            qvm_pin p{};
            if (!dispatch(6, i, 0, &p)) break;
            pins.emplace_back(p.variable, pin_value_type::sample_block_ptr, p.name,
                              static_cast<int32_t>(p.direction), static_cast<int32_t>(p.datatype), p.default_text,
                              p.range_text ? p.range_text : "", static_cast<int32_t>(p.flags), "", nullptr);
        }
    }
    intptr_t host_call(int32_t opcode, intptr_t, intptr_t, void*, float) override {
        calls.push_back(opcode);
        // Opcode 14 answers 1014. The GUI double adds 2000 instead, so a result tells both the
        // opcode and which kind of host was reached.
        return 1000 + opcode;
    }
    bool newer_;
    std::vector<int32_t> calls;
};
external_engine_object* make_double(Module_Info_Plugin&, bool newer) {
    return new double_engine(newer);
}

struct gui_host : external_module_host {
    intptr_t host_call(int32_t opcode, intptr_t, intptr_t, void*, float) override { return 2000 + opcode; }
};

// The address of doc_marker passes for a document so that creation returns something other than
// null. No CDocOb lies there, so it must not be used or deleted. The counters show which of the
// two factories was chosen.
int older_docs = 0, newer_docs = 0, doc_marker = 0;
CDocOb* older_doc(Module_Info*) {
    ++older_docs;
    return reinterpret_cast<CDocOb*>(&doc_marker);
}
CDocOb* newer_doc(Module_Info*) {
    ++newer_docs;
    return reinterpret_cast<CDocOb*>(&doc_marker);
}

// The test libraries copied into a module folder of the test's own; the
// registry under test and the process registry both load from there.
struct module_folder {
    fs::path dir = fs::temp_directory_path() / ("qv_modules_" + std::to_string(::getpid()));
    ModuleRegistry r;
    qv::scoped_capture boxes;
    Module_Info_Plugin::engine_factory previous_factory = nullptr;

    module_folder() {
        // Every test of the process uses the same folder name, so leftovers of an earlier one go
        // first; copy_file would throw on a file already there.
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        fs::permissions(dir, fs::perms::owner_all);
        for (const char* name : {"two_modules.qvm", "older_module.qvm", "bare_module.qvm", "taken_id.qvm"})
            fs::copy_file(fs::path(QV_BINARY_DIR) / "tests/plugins" / name, dir / name);
        // A second copy one level down, for loading the library under a group name.
        fs::copy_file(dir / "two_modules.qvm", dir / "sub" / "two_modules.qvm");
        const CString folder = (dir.string() + "/").c_str();
        r.SetLibraryFolder(folder);
        ModuleRegistry::Instance().SetLibraryFolder(folder);
        ModuleRegistry::SetExternalModuleFactory(&Module_Info_Plugin::Make);
        // The factory is shared by the whole process, so the previous one is kept and put back in
        // the destructor for tests that need real engine objects.
        previous_factory = Module_Info_Plugin::SetEngineFactory(&make_double);
    }
    ~module_folder() {
        Module_Info_Plugin::SetEngineFactory(previous_factory);
        Module_Info_Plugin::SetDocumentFactories(nullptr, nullptr);
        ModuleRegistry::Instance().SetLibraryFolder(CString());
        fs::remove_all(dir);
    }
    CString path(const char* name) const { return (dir / name).c_str(); }
    void load(const char* name) { r.LoadModuleFile("", name, path(name)); }
    Module_Info_Plugin* type(const char* id) { return dynamic_cast<Module_Info_Plugin*>(r.LookupModule(id)); }
};

std::unique_ptr<double_engine> engine_of(Module_Info_Plugin* type) {
    return std::unique_ptr<double_engine>(dynamic_cast<double_engine*>(type->CreateDspObject()));
}

TEST(ModuleInfoPlugin, OneFileRegistersTwoTypesFromTheirRecordsAndInstances) {
    module_folder m;
    Module_Info_Plugin::SetDocumentFactories(&older_doc, &newer_doc);
    // The first argument is the sub-folder, which becomes the group text checked below.
    m.r.LoadModuleFile("sub", "two_modules.qvm", m.path("sub/two_modules.qvm"));
    EXPECT_EQ(m.boxes.sink.count(), 0u) << m.boxes.sink.last_text();

    Module_Info_Plugin* first = m.type("two.first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDisplayName(), "First Module");
    EXPECT_EQ(first->GetSecondText(), CString(std::string(1000, 'x').c_str())); // cut at 1,000 bytes
    EXPECT_EQ(first->GetGroupText(), "sub");
    EXPECT_EQ(first->GetModuleIndex(), 0);
    EXPECT_EQ(first->GetEngineFlags(), 0x20);
    // MT_LISTS_OWN_PINS comes from the host: a type whose library gives flags of 0 has it too.
    EXPECT_EQ(first->GetFlags(), MT_STRUCTURE_VIEW | MT_HIDDEN | MT_LISTS_OWN_PINS);
    EXPECT_EQ(first->GetKeptValue(), 42); // asked of the instance: the record held 0
    EXPECT_TRUE(first->HasMakeModule());
    // Reading the properties and pins doesn't leave the type loaded; making an engine object does.
    EXPECT_FALSE(first->IsLoaded());
    ASSERT_EQ(first->GetPinList().size(), 2u);
    EXPECT_EQ(first->GetPinList()[1].GetName(), "Signal Out");
    EXPECT_EQ(first->GetPinList()[1].GetDirection(), DR_OUT);

    // No id in the record: the instance's opcode 9 names it. A library
    // cannot make its type a container, an I/O module or a GUI-factory type.
    Module_Info_Plugin* second = m.type("two.second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDisplayName(), "Second From Its Instance");
    EXPECT_EQ(second->GetSecondText(), "");
    EXPECT_EQ(second->GetModuleIndex(), 1);
    EXPECT_EQ(second->GetFlags(), MT_PANEL_VIEW | MT_LISTS_OWN_PINS);
    EXPECT_EQ(second->GetKeptValue(), 7);
    // Old numeric ids are handed out in order of registration, so two types of one file are
    // neighbours.
    EXPECT_EQ(second->GetOldNumericId(), first->GetOldNumericId() + 1);

    // The library exports makeModule, so the newer document factory has to be the one called.
    EXPECT_NE(m.r.CreateDocObject("two.first"), nullptr);
    EXPECT_EQ(newer_docs, 1);
    EXPECT_EQ(older_docs, 0);
}

TEST(ModuleInfoPlugin, AnIdTakenByAnotherFileIsReportedWithBothPathsAndTheFirstStays) {
    module_folder m;
    m.load("two_modules.qvm");
    m.load("two_modules.qvm"); // the same file again: silent
    EXPECT_EQ(m.boxes.sink.count(), 0u);
    m.load("taken_id.qvm");
    ASSERT_EQ(m.boxes.sink.count(), 1u);
    // The refused file's path comes first, then that of the file holding the id.
    EXPECT_EQ(m.boxes.sink.last_text(),
              CString::Formatted("Module FOUND TWICE!, only one loaded\n%s\n%s", m.path("taken_id.qvm").c_str(),
                                 m.path("two_modules.qvm").c_str()));
    EXPECT_EQ(m.type("two.first")->GetLibraryPath(), m.path("two_modules.qvm"));
    // Refusal goes by id and not by file: the other type of taken_id.qvm is registered all the
    // same.
    ASSERT_NE(m.type("taken.second"), nullptr);
    // Type flags of 0 leave the registry's.
    EXPECT_EQ(m.type("taken.second")->GetFlags(), MT_STRUCTURE_VIEW | MT_LISTS_OWN_PINS);
}

TEST(ModuleInfoPlugin, AnOlderModuleIsNamedByOpcodesFiveAndFourAndReachesItsHostFromInsideMain) {
    module_folder m;
    m.load("older_module.qvm");
    Module_Info_Plugin* t = m.type("older.module");
    ASSERT_NE(t, nullptr) << m.boxes.sink.last_text();
    EXPECT_EQ(t->GetDisplayName(), "Older Module");
    EXPECT_EQ(t->GetSecondText(), "older.module");
    EXPECT_EQ(t->GetKeptValue(), 5);
    EXPECT_FALSE(t->HasMakeModule());
    EXPECT_EQ(t->GetPinList().size(), 2u);

    std::unique_ptr<double_engine> e = engine_of(t);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->newer_);
    auto* record = static_cast<qvm_main_instance*>(e->instance().record);
    // The library stored the answer to a host call of opcode 14 made inside main. The host object
    // therefore has to be ready to answer before main returns the record.
    EXPECT_EQ(record->library_0, 1014); // called back while main ran
    // The cast matters: double_engine has several bases, and the external_module_host part may lie
    // at another address than the object itself.
    EXPECT_EQ(record->host_object, static_cast<external_module_host*>(e.get()));
    // Drops the calls made during creation, so that the next check sees the one from dispatch
    // alone.
    e->calls.clear();
    EXPECT_EQ(e->dispatch(20), 1014); // and through its record afterwards
    EXPECT_EQ(e->calls, std::vector<int32_t>{14});
    EXPECT_TRUE(t->IsLoaded());
}

TEST(ModuleInfoPlugin, EngineAndGuiInstancesOfAMakeModuleLibrary) {
    module_folder m;
    m.load("two_modules.qvm");
    m.load("taken_id.qvm");
    std::unique_ptr<double_engine> e = engine_of(m.type("two.first"));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->newer_);
    // The flags the type took from the library, 0x20, are carried over to each engine object.
    EXPECT_EQ(e->flags, 0x20u);
    auto* record = static_cast<qvm_engine_instance*>(e->instance().record);
    EXPECT_EQ(e->instance().context, record->context);
    EXPECT_EQ(e->dispatch(20), 1014);
    EXPECT_EQ(e->calls, std::vector<int32_t>{14});

    gui_host face;
    qvm_gui_instance* gui = m.type("two.first")->CreateGuiInstance(&face);
    ASSERT_NE(gui, nullptr);
    // From the high byte down these are the letters Q, V, P, M. An instance without this mark is
    // turned down, as the last case shows.
    EXPECT_EQ(gui->mark, 0x5156504D);
    // The callback is static and gets only the GUI record, so 2003 proves that it found the right
    // host through it.
    EXPECT_EQ(Module_Info_Plugin::cplugin2_host_callback(gui, 3, 0, 0, nullptr, 0), 2003);
    // Without 'QVPM': no GUI instance, no message.
    EXPECT_EQ(m.type("taken.second")->CreateGuiInstance(&face), nullptr);
    EXPECT_EQ(m.boxes.sink.count(), 1u); // the duplicate's only
}

TEST(ModuleInfoPlugin, ALibraryWithNeitherExportRegistersButMakesNoInstance) {
    module_folder m;
    m.load("bare_module.qvm");
    Module_Info_Plugin* t = m.type("bare.module");
    ASSERT_NE(t, nullptr);
    // One message from loading; the engine object and the GUI instance below each add their own. A
    // failed instance doesn't undo the registration, so the type can still be looked up.
    EXPECT_EQ(m.boxes.sink.count(), 1u); // the reading of its properties asked for an instance
    EXPECT_EQ(t->CreateDspObject(), nullptr);
    ASSERT_EQ(m.boxes.sink.count(), 2u);
    EXPECT_EQ(m.boxes.sink.last_text(),
              CString::Formatted("Can't load QV Plugin. (doesn't export 'main()' function). (%s).",
                                 m.path("bare_module.qvm").c_str()));
    gui_host face;
    // A GUI instance can come from makeModule only, so this message names that export, where the
    // engine object's names main.
    EXPECT_EQ(t->CreateGuiInstance(&face), nullptr);
    EXPECT_EQ(m.boxes.sink.last_text(),
              CString::Formatted("Can't load QV Plugin. (doesn't export 'makeModule()' function). (%s).",
                                 m.path("bare_module.qvm").c_str()));
}

} // namespace
