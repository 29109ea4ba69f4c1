/*
 * Holds the module types by unique id and owns them. Types arrive from the legacy table in the
 * constructor, from the built-in registration in Instance(), and from libraries found by
 * ScanModuleFolder, which hands matching files to LoadModuleFile. DSP and document factories are
 * attached afterwards by id, so a type must be registered before it can be bound. The external
 * module factory has to be set before a scan, or the libraries found yield no types.
 */
#include "engine/ModuleRegistry.h"

#include "engine/helpers.h"
#include "framework/message_box.h"
#include "framework/native_library.h"
#include "framework/number_text.h"
#include "framework/os.h"
#include "framework/utf8_path.h"
#include "hosting/qv_module_abi.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
// Null until Instance() has registered the built-in modules. InstallBinder uses it to tell whether
// a binder can run at once or has to wait.
ModuleRegistry* process_registry = nullptr;
// Ids of single-module libraries that are never registered (none so far).
constexpr std::array<const char*, 0> skipped_library_ids{};

bool is_skipped_library(const CString& id) {
    for (const char* skipped : skipped_library_ids)
        if (id == skipped) return true;
    return false;
}
// Kept outside the class instance so that a binder can be installed before the registry exists.
ModuleRegistry::binder installed_binder = nullptr;
ModuleRegistry::external_module_factory make_external_module = nullptr;

// The built-in types of the oldest documents, which name them by position
// (old numeric id = row number). Row 10 is empty and registers nothing; the
// classes are bound later by their folders.
struct legacy_row {
    const char* id;
    int32_t name_string_id;
    int32_t group_string_id;
    int32_t flags;
};
constexpr legacy_row legacy_table[] = {
    {"Audio Out", 0, 0, 0x108},              // 1  ug_wave_out
    {"ADSR", 32821, 32820, 0x100},           // 2  ug_adsr
    {"Container", 0, 0, 0x103},              // 3  CContainer / ug_container
    {"IO Mod", 0, 0, 0x106},                 // 4  ug_io_mod
    {"Slider", 0, 0, 0x180},                 // 5  Ctl_Slider / ug_slider
    {"Text Entry", 0, 0, 0x180},             // 6  Ctl_Text / ug_text_entry
    {"List Entry", 0, 0, 0x180},             // 7  Ctl_Combo / ug_combobox
    {"MIDI Player", 0, 0, 0x100},            // 8  ug_midi_player
    {"Midi to CV", 0, 0, 0x160},             // 9  ug_midi_to_cv
    {"", 0, 0, 0},                           // 10 (none)
    {"Level Adj", 0, 0, 0x100},              // 11 ug_multiplier
    {"SV Filter", 0, 0, 0x100},              // 12 ug_filter_sv
    {"VCA", 0, 0, 0x100},                    // 13 ug_vca
    {"Drum Trigger", 0, 0, 0x160},           // 14 ug_drum_trigger
    {"Patch Select", 0, 0, 0x100},           // 15 Ctl_PatchSel / ug_patch_sel
    {"MIDI In", 0, 0, 0x100},                // 16 ug_midi_in
    {"Delay", 0, 0, 0x100},                  // 17 ug_delay
    {"MIDI Adder(obsolete)", 0, 0, 0x8},     // 18 ug_delay
    {"Clipper", 0, 0, 0x100},                // 19 ug_clipper
    {"Monitor", 0, 0, 0x180},                // 20 Ctl_tty / ug_monitor
    {"Filter2 obsolete", 0, 0, 0x100},       // 21 ug_filter_biquad
    {"Thrasher", 0, 0, 0x100},               // 22 UThrasher
    {"Switch", 0, 0, 0x108},                 // 23 ug_obs_USwitch_v1
    {"Switch2", 0, 0, 0x108},                // 24 ug_obs_USwitch2_v1
    {"Filter obs", 0, 0, 0x108},             // 25 ug_filter_biquad
    {"Inverter", 0, 0, 0x100},               // 26 ug_inverter
    {"Sample Player obsolete", 0, 0, 0x168}, // 27 ug_sample_player
    {"Notesource", 0, 0, 0x8},               // 28 ug_notesource
    {"Audio In", 0, 0, 0x108},               // 29 ug_wave_in
    {"MIDI Out", 0, 0, 0x100},               // 30 ug_midi_out
    {"Controllers", 0, 0, 0x100},            // 31 ug_midi_controllers
    {"VoiceMonitor", 0, 0, 0x108},           // 32 ug_voice_monitor
    {"Button", 0, 0, 0x188},                 // 33 Ctl_PushButton / ug_obs_UPushButton
    {"Z-Filter obsolete", 0, 0, 0x100},      // 34 ug_switch
    {"Panel Group", 0, 0, 0x80},             // 35 CPanelBox2 / none
    {"X-Mix", 0, 0, 0x100},                  // 36 ug_cross_fade
    {"Pan", 0, 0, 0x100},                    // 37 ug_pan
    {"Switch (1->Many)", 0, 0, 0x100},       // 38 CSwitch / ug_switch
    {"Switch (Many->1)", 0, 0, 0x100},       // 39 CSwitch / ug_switch2
    {"VST Plugin", 0, 0, 0x108},             // 40 Ctl_VST_Plugin / ug_vst_plugin
    {"Peak Follower", 0, 0, 0x100},          // 41 ug_peak_det
    {"Line", 0, 0, 0x108},                   // 42 none
    {"Group", 0, 0, 0x88},                   // 43 none
    {"Step Sequencer", 0, 0, 0x180},         // 44 CStepSeq2 / ug_step_sequencer
};

// Folder of the library file in document form, with its trailing "\".
CString library_folder_and_name(CString* name) {
    // With the library at "C:/x/host.dll" this returns "C:\x\" and sets name to "host". A caller
    // that needs just the folder may pass null.
    CString path = qv::library_path();
    path.Replace('/', '\\');
    int slash = path.ReverseFind('\\');
    if (name) *name = strip_extension(path.Mid(slash + 1));
    return path.Left(slash + 1);
}

bool is_external_library(const CString& ext) {
    return ext == "qvp" || ext == "qvm";
}
} // namespace

ModuleRegistry::ModuleRegistry() {
    register_legacy_table();
}

ModuleRegistry::~ModuleRegistry() {
    for (auto& [id, type] : types_) delete type;
    // Without this, a later InstallBinder would hand a destroyed registry to the binder. The
    // comparison keeps the end of some other registry object from clearing the pointer.
    if (process_registry == this) process_registry = nullptr;
}

ModuleRegistry& ModuleRegistry::Instance() {
    // The static initialiser runs once, even when several threads arrive together. The built-ins
    // are registered before the binder runs, because binding an id that is not in the map fails.
    // Both calls must work on the registry passed to them: calling Instance() from inside would
    // re-enter this initialisation, which is undefined.
    static ModuleRegistry* registry = [] {
        static ModuleRegistry r;
        register_builtin_modules(r);
        process_registry = &r;
        if (installed_binder) installed_binder(r);
        return &r;
    }();
    return *registry;
}

// Installation works in either order: before the registry exists the binder is just stored and
// Instance() runs it, afterwards it runs immediately. Installing the current binder again does
// nothing, so its bindings are not made twice. Null removes the binder but leaves bindings already
// made.
ModuleRegistry::binder ModuleRegistry::InstallBinder(binder b) {
    binder previous = installed_binder;
    if (previous == b) return previous;
    installed_binder = b;
    if (process_registry && b) b(*process_registry);
    return previous;
}

void ModuleRegistry::register_legacy_table() {
    int32_t old_id = 1;
    for (const legacy_row& row : legacy_table) {
        RegisterModule(new Module_Info(row.id, "", row.name_string_id, row.group_string_id, nullptr, nullptr,
                                       row.flags, "", old_id));
        // The count advances for the empty row too, which RegisterModule refuses. That is how
        // "Level Adj" gets 11, so a row taken out would shift the numbers of those after it.
        ++old_id;
    }
}

// Takes ownership of type, which must come from new: it is either stored or deleted here. After a
// false result the caller's pointer is no longer usable. The first type registered under an id
// stays and a later one is discarded with a message.
bool ModuleRegistry::RegisterModule(Module_Info* type) {
    if (!type) return false;
    CString id = type->GetUniqueId();
    if (id.IsEmpty()) {
        delete type;
        return false;
    }
    auto [it, inserted] = types_.emplace(cstring_to_std_string(id), type);
    if (!inserted) {
        qv::message_box(CString::Formatted("RegisterModule Error. Module found twice. %s", id.c_str()),
                        "Corvalune", qv::MB_OK);
        delete type;
        return false;
    }
    return true;
}

bool ModuleRegistry::RegisterDescription(const ModuleDescription& record) {
    return RegisterModule(new Module_Info(record));
}

// Adds the GUI side to a type already known, or creates the type if the id is new. A type created
// here occupies its id, so a later RegisterModule for the same id is refused as a duplicate. Plain
// Module_Info types, such as those RegisterDescription makes, fail the cast below and give false.
bool ModuleRegistry::RegisterGuiDescription(const GuiModuleDescription& record) {
    CString id = record.unique_id ? record.unique_id : "";
    if (id.IsEmpty()) return false;
    Module_Info* found = LookupModule(id);
    if (!found) {
        // The final -1 means no old number, so a "BI" id cannot lead to this type.
        found = new Module_Info2(id, "", -1, -1, nullptr, nullptr, 0, "", -1);
        types_.emplace(cstring_to_std_string(id), found);
    }
    // A type registered without a GUI side cannot take one.
    auto* type = dynamic_cast<Module_Info2*>(found);
    if (!type) return false;
    // A negative name id leaves both texts alone, even if the record carries a group id.
    if (record.name_string_id >= 0)
        type->apply_gui_record_texts(record.name_string_id, record.group_string_id);
    type->add_flags(record.flags);
    type->SetGuiFactory(record.make_gui);
    type->AppendGuiPins(record.pins, record.pin_count);
    return true;
}

// An exact id wins; only then is "BI" plus a number read as an old numeric id. "BI11" is not a key
// itself, so 11 is looked up and gives "Level Adj". "BI10" gives null, as row 10 registered
// nothing.
Module_Info* ModuleRegistry::LookupModule(const CString& id) const {
    auto it = types_.find(cstring_to_std_string(id));
    if (it != types_.end()) return it->second;
    if (id.view().substr(0, 2) == "BI") {
        CString translated = IdFromLegacyIndex(qv::parse_long32(id.c_str() + 2));
        if (translated.IsEmpty()) return nullptr;
        it = types_.find(cstring_to_std_string(translated));
        if (it != types_.end()) return it->second;
    }
    return nullptr;
}

// Searches the types one by one, since the map is keyed by id and not by number. An empty result
// means no type has that number.
CString ModuleRegistry::IdFromLegacyIndex(int old_numeric_id) const {
    // -1 marks types without an old number; no number names them.
    if (old_numeric_id < 0) return {};
    for (const auto& [key, type] : types_)
        if (type->GetOldNumericId() == old_numeric_id) return std_string_to_cstring(key);
    return {};
}

CDocOb* ModuleRegistry::CreateDocObject(const CString& id) const {
    Module_Info* type = LookupModule(id);
    return type ? type->CreateDocObject() : nullptr;
}

// Looks for the exact id without the "BI" translation of LookupModule. False means either that the
// id is not registered or that the type itself refused the binding.
bool ModuleRegistry::BindDspFactory(const CString& id, dsp_factory make, dsp_pin_lister list_pins) {
    auto it = types_.find(cstring_to_std_string(id));
    return it != types_.end() && it->second->BindDsp(make, list_pins);
}

bool ModuleRegistry::BindDocFactory(const CString& id, doc_factory make) {
    auto it = types_.find(cstring_to_std_string(id));
    return it != types_.end() && it->second->BindDoc(make);
}

// Case is ignored and the first match wins. An unknown extension falls back to entry 0, the
// "default" kind once InitFileTypes has run; asking for "*" also gives entry 0, not the later
// "Embeddable Files".
const ModuleRegistry::file_kind& ModuleRegistry::FindFileType(const CString& extension) const {
    for (const file_kind& k : file_kinds_)
        if (k.extension.CompareNoCase(extension) == 0) return k;
    return file_kinds_[0];
}

CString ModuleRegistry::GetDefaultFolder() const {
    // Worked out on the first call and kept. A library at "C:\x\host.dll" gives "C:\x\host\", with
    // the trailing backslash that ScanModuleFolder relies on in its folder argument.
    static const CString folder = [] {
        CString name;
        CString f = library_folder_and_name(&name);
        return f + name + "\\";
    }();
    return folder;
}

void ModuleRegistry::InitFileTypes(const CString&) {
    // The order matters: the rows are copied to the same positions in file_kinds_, and
    // FindFileType falls back to the first.
    static constexpr std::array<std::array<const char*, 2>, file_kind_count - 1> kinds{{
        {"*", "default"},
        {"wav", "Wave Files"},
        {"qv1", "Corvalune Files"},
        {"mid", "MIDI Files"},
        {"sf2", "SoundFont Files"},
        {"dll", "Plugin"},
        {"fxb", "VST Bank"},
        {"fxp", "VST Inst"},
        {"bmp", "Image Files"},
        {"png", "Image Files"},
        {"*", "Embeddable Files"},
    }};
    CString folder = GetDefaultFolder();
    for (size_t i = 0; i < kinds.size(); ++i) {
        file_kinds_[i].extension = kinds[i][0];
        file_kinds_[i].description = kinds[i][1];
    }
    // Covers the whole of file_kinds_, not just the rows above, so an entry without a row still
    // gets the folder.
    for (file_kind& k : file_kinds_) k.default_folder = folder;
}

void ModuleRegistry::SetExternalModuleFactory(external_module_factory make) {
    make_external_module = make;
}

// Takes ownership like RegisterModule, but is quieter about duplicates. A message appears only if
// the type already present came from a different library file. Scanning the same file again, or
// meeting an id held by a type with no library path, drops the newcomer silently.
bool ModuleRegistry::insert_external(Module_Info* type) {
    if (type->GetUniqueId().IsEmpty()) {
        delete type;
        return false;
    }
    auto [it, inserted] = types_.emplace(cstring_to_std_string(type->GetUniqueId()), type);
    if (inserted) return true;
    Module_Info* other = it->second;
    if (!other->GetLibraryPath().IsEmpty() && other->GetLibraryPath() != type->GetLibraryPath())
        qv::message_box(CString::Formatted("Module FOUND TWICE!, only one loaded\n%s\n%s",
                                           qv::native_path(type->GetLibraryPath()).c_str(),
                                           qv::native_path(other->GetLibraryPath()).c_str()),
                        "Corvalune", qv::MB_OK);
    delete type;
    return false;
}

bool ModuleRegistry::IsModuleLibraryName(const CString& file_name) {
    return is_external_library(file_extension(file_name));
}

// Documents and plug-in files are merely listed by relative path, while module libraries are
// opened, checked, counted and turned into types. Failures of a library end in one message box and
// register nothing from it.
void ModuleRegistry::LoadModuleFile(const CString& sub_folder, const CString& file_name,
                                    const CString& full_path) {
    const CString ext = file_extension(file_name);
    if (ext == "qv1" || ext == "dll" || ext == "so") {
        // In sub folder "fx" the file "a.dll" is listed as "fx\a.dll". At the top level sub_folder
        // is empty, so the entry starts with the backslash.
        files_.push_back(sub_folder + "\\" + file_name);
        return;
    }
    if (!is_external_library(ext)) return;

    CString error;
    void* lib = qv::native_library::open_in_folder(qv::native_path(full_path),
                                                   qv::native_path(GetLibraryFolder()), &error);
    // The version is checked before any other function of the library is called, because the calls
    // and records below assume this interface. Setting lib to null sends a mismatch to the same
    // message as a failed load.
    if (lib && QVM_ABI_VERSION_REQUIRED) {
        auto version = reinterpret_cast<qvm_abi_version_function>(qv::native_library::symbol(lib, "qvm_abi_version"));
        if (!version || version() != QVM_ABI_VERSION) {
            error = version ? "built for another version of the module interface"
                            : "built for the module interface of old (no qvm_abi_version)";
            qv::native_library::close(lib);
            lib = nullptr;
        }
    }
    // Null for a library that does not export the function; such a library is treated further down
    // as holding a single module, index 0.
    auto get_properties = lib ? reinterpret_cast<qvm_get_module_properties>(
                                    qv::native_library::symbol(lib, "getModuleProperties"))
                              : nullptr;
    // Counted before a type is made for any: each costs a load and an
    // instance of the module.
    int32_t modules = 0;
    // Asks for index 0, 1, 2 and so on until the library answers 0: with three modules the call
    // for index 3 ends the loop and modules is 3. The <= allows one count beyond the limit, which
    // is how the test below recognises a library with too many without asking further.
    while (get_properties && modules <= max_library_modules) {
        qvm_properties record{};
        if (get_properties(modules, &record) == 0) break;
        ++modules;
    }
    if (modules > max_library_modules) {
        error = CString::Formatted("it declares more than %d modules", max_library_modules);
        // From here get_properties points into a closed library; the return under !lib comes
        // before it could be used again.
        qv::native_library::close(lib);
        lib = nullptr;
    }
    if (!lib) {
        qv::message_box(CString::Formatted("Can't load QVM Module(%s). (%s).", error.c_str(),
                                           qv::native_path(full_path).c_str()),
                        "Corvalune", qv::MB_OK);
        return;
    }
    const CString base_name = strip_extension(file_name_from_path(file_name));
    if (get_properties) {
        // A count of zero registers nothing and shows no message. An index for which the factory
        // returns null is passed over and the remaining ones are still tried.
        for (int32_t index = 0; index < modules; ++index) {
            if (make_external_module)
                if (Module_Info* t =
                        make_external_module(full_path, base_name, sub_folder, 0x100, Count(), index))
                    insert_external(t);
        }
    } else if (make_external_module) {
        if (Module_Info* t = make_external_module(full_path, base_name, sub_folder, 0x100, Count(), 0)) {
            // The id is known only once the type has been made, so a skipped one has to be deleted
            // here; insert_external would otherwise have taken it over.
            if (is_skipped_library(t->GetUniqueId()))
                delete t;
            else
                insert_external(t);
        }
    }
    // This handle served the check and the count. The factory was given the path, not the handle.
    qv::native_library::close(lib);
}

// Walks the folder and its sub folders. The folder must end in a backslash, since names are
// appended directly. sub_folder grows with the depth: below the start folder, "fx\verb\a.qvm" is
// loaded with sub_folder "fx\verb".
void ModuleRegistry::ScanModuleFolder(const CString& folder, const CString& extensions,
                                      const CString& sub_folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator dir(qv::utf8_path(qv::native_path(folder)), ec);
    // A folder that is missing or cannot be opened counts as empty, without a message.
    if (ec) return;
    std::vector<CString> names;
    // The names are collected first, so the directory walk is over before any library is loaded or
    // a sub folder entered.
    for (const fs::directory_entry& e : dir) names.emplace_back(qv::utf8_text(e.path().filename()).c_str());
    for (const CString& name : names) {
        CString path = folder + name;
        if (qv::file_is_directory(path)) {
            ScanModuleFolder(path + "\\", extensions, sub_folder.IsEmpty() ? name : sub_folder + "\\" + name);
            continue;
        }
        CString ext = file_extension(name);
        // The extension is searched for as a piece of the list text, so "dll" passes with
        // "qvm;dll". Files without an extension are ruled out beforehand. LoadModuleFile tests the
        // extension again, so a partial match such as "qv" has no effect there.
        if (!ext.IsEmpty() && extensions.Find(ext.c_str()) >= 0) LoadModuleFile(sub_folder, name, path);
    }
}

void ModuleRegistry::RemoveFilesByExtension(const CString& extension) {
    // Runs from the end, so an erase moves only entries already visited. The extension is compared
    // with the last three characters of the path, so it must be three characters long: "dll"
    // removes "fx\a.dll".
    for (size_t i = files_.size(); i-- > 0;)
        if (files_[i].Right(3) == extension) files_.erase(files_.begin() + static_cast<long>(i));
}
