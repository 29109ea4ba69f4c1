/*
 * Loads module libraries into the registry for as long as a module_libraries object lives. The
 * constructor gathers them by bare file name from the description's embedded files, if asked to,
 * and from a folder, copies them to a private temporary folder and has the registry load each
 * copy. Meanwhile a message sink swaps the copies' paths for names the user knows. Embedded
 * libraries left unloaded are remembered, and refuse_unchecked names them when a module type is
 * unknown. The destructor puts the sink and the library folder back and deletes the copies.
 */
#include "tools/qvpatch/module_libraries.h"

#include "engine/ModuleRegistry.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/utf8_path.h"
#include "tools/patchwriter/patch_writer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace qv::patch {

namespace fs = std::filesystem;

namespace {

// A library to load: the user's name for it (its name in the description,
// or its path in the folder) and its bytes.
struct library_file {
    std::string shown;
    bool embedded = false;
    std::vector<uint8_t> bytes;
};
using library_files = std::map<std::string, library_file>; // by bare file name

// The embedded files named as module libraries, as the plug-in would write
// them out: by their last component, those starting with "." dropped.
// Calls take(bare name, the file's object) for each.
template <class Take>
void each_embedded_library(const json::value& description, Take take) {
    const json::value* document = description.is_object() ? description.find("document") : nullptr;
    const json::value* files = document && document->is_object() ? document->find("embedded_files") : nullptr;
    if (!files || !files->is_array()) return;
    for (const json::value& f : files->as_array()) {
        const json::value* name = f.is_object() ? f.find("name") : nullptr;
        if (!name || !name->is_string()) continue;
        std::string bare = name->as_string();
        // Cuts at either kind of slash, so "C:\mods\a.dll" and "mods/a.dll" both become "a.dll"
        // and the copy's name cannot lead out of the private folder.
        if (const size_t cut = bare.find_last_of("/\\"); cut != std::string::npos) bare.erase(0, cut + 1);
        if (bare.empty() || bare[0] == '.' || !ModuleRegistry::IsModuleLibraryName(CString(bare.c_str()))) continue;
        take(bare, f);
    }
}

void embedded_libraries(const json::value& description, library_files& into) {
    each_embedded_library(description, [&](const std::string& bare, const json::value& f) {
        // Two embedded files with the same bare name share this entry: the later one's name is
        // shown, and its contents, if it has any, replace the earlier ones.
        library_file& file = into[bare];
        file.shown = f.find("name")->as_string();
        file.embedded = true;
        if (const json::value* data = f.find("data"))
            file.bytes = hex_bytes(*data);
        else if (const json::value* text = f.find("text"))
            file.bytes.assign(text->as_string().begin(), text->as_string().end());
    });
}

void folder_libraries(const std::string& folder, library_files& into) {
    std::error_code ec;
    fs::directory_iterator it(qv::utf8_path(folder), ec);
    if (ec) throw std::runtime_error("cannot read the module folder " + folder + ": " + ec.message());
    for (const fs::directory_entry& e : it) {
        const std::string name = qv::utf8_text(e.path().filename());
        if (!ModuleRegistry::IsModuleLibraryName(CString(name.c_str())) || !e.is_regular_file(ec)) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read the module library " + qv::utf8_text(e.path()));
        // emplace leaves an existing entry alone. The constructor adds the embedded libraries
        // first, so an embedded one wins over a file of the same name in the folder.
        into.emplace(name, library_file{qv::utf8_text(e.path()), false, std::move(bytes)});
    }
}

// A new folder of the user's alone in the temporary folder.
std::string make_private_folder() {
#if defined(_WIN32)
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = fs::temp_directory_path() / ("qvpatch_modules_" + std::to_string(seed()));
        std::error_code ec;
        // True only when the folder was newly made, so one that already exists is passed over and
        // another number is tried.
        if (fs::create_directory(p, ec)) return qv::utf8_text(p);
    }
#else
    std::string pattern = (fs::temp_directory_path() / "qvpatch_modules_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern and makes the folder with access for
    // its owner only.
    if (::mkdtemp(pattern.data())) return pattern;
#endif
    throw std::runtime_error("cannot make a folder for the module libraries");
}

// The inner block closes the stream, so the copy is complete on disk before its mode changes and
// the registry opens it.
void write_copy(const std::string& path, const library_file& file) {
    {
        std::ofstream out(qv::utf8_path(path), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) throw std::runtime_error("cannot copy the module library " + file.shown + " to a temporary folder");
    }
#if !defined(_WIN32)
    ::chmod(path.c_str(), 0700);
#endif
}

void replace_every(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // is not replaced again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A module without a type string counts as known. So a module found unknown has one, and
// refuse_unchecked can read it without a check.
bool is_known_type(const json::value& module) {
    const json::value* type = module.find("type");
    return !type || !type->is_string() ||
           ModuleRegistry::Instance().LookupModule(CString(std::string_view(type->as_string())));
}

// The first module of a "patch" form's container, its inner containers and
// its control groups' children, whose type the registry does not know.
const json::value* first_unknown_module(const json::value& container) {
    const json::value* modules = container.is_object() ? container.find("modules") : nullptr;
    if (!modules || !modules->is_array()) return nullptr;
    for (const json::value& m : modules->as_array()) {
        if (!m.is_object()) continue;
        // Depth first, in document order: the module itself, then its direct children, then
        // whatever its own "modules" array holds.
        if (!is_known_type(m)) return &m;
        if (const json::value* children = m.find("children"); children && children->is_array())
            for (const json::value& child : children->as_array())
                if (child.is_object() && !is_known_type(child)) return &child;
        if (const json::value* inner = first_unknown_module(m)) return inner;
    }
    return nullptr;
}

} // namespace

// Shows each message through the sink it replaced with the user's names in
// place of the copies' paths. That sink is put back for the call: the
// default one has no other way in.
class module_libraries::naming_sink : public qv::message_sink {
public:
    // names is kept by reference: the constructor of module_libraries adds to the list after
    // making the sink, and later messages must see those entries.
    explicit naming_sink(const std::vector<std::pair<std::string, std::string>>& names)
        : names_(names), previous_(qv::set_message_sink(this)) {}
    ~naming_sink() override { qv::set_message_sink(previous_); }
    naming_sink(const naming_sink&) = delete;
    naming_sink& operator=(const naming_sink&) = delete;

    int show(const CString& text, const CString& caption, unsigned flags) override {
        std::string named = text.c_str();
        for (const auto& [copy, shown] : names_) replace_every(named, copy, shown);
        // message_box goes to the current sink, so with this one still in place the call would
        // come straight back here and never end.
        qv::set_message_sink(previous_);
        const int answer = qv::message_box(CString(named.c_str()), caption, flags);
        qv::set_message_sink(this);
        return answer;
    }

private:
    const std::vector<std::pair<std::string, std::string>>& names_;
    qv::message_sink* previous_;
};

// Embedded libraries are either loaded or listed by name in left_out_, each name once. Without any
// library to load it returns before touching the registry, the sink or the disk.
module_libraries::module_libraries(const json::value& description, bool load_embedded, const std::string& folder,
                                   std::vector<std::string>* notes) {
    library_files libraries;
    if (load_embedded)
        embedded_libraries(description, libraries);
    else
        each_embedded_library(description, [&](const std::string&, const json::value& f) {
            const std::string& name = f.find("name")->as_string();
            if (std::find(left_out_.begin(), left_out_.end(), name) == left_out_.end()) left_out_.push_back(name);
        });
    if (!folder.empty()) folder_libraries(folder, libraries);
    if (libraries.empty()) return;

    private_folder_ = make_private_folder();
    ModuleRegistry& registry = ModuleRegistry::Instance();
    // Saved before the folder is changed, for the destructor to put back.
    previous_library_folder_ = registry.GetLibraryFolder();
    CString library_folder((private_folder_ + "/").c_str());
    library_folder.Replace('/', '\\');
    registry.SetLibraryFolder(library_folder);
    sink_ = std::make_unique<naming_sink>(shown_names_);
    for (const auto& [name, file] : libraries) {
        const std::string path = private_folder_ + "/" + name;
        CString document_path(path.c_str());
        document_path.Replace('/', '\\');
        // The names are listed before the load, so a message shown while the library loads already
        // carries the user's name.
        shown_names_.emplace_back(path, file.shown);
        // A message may hold the path as native_path spells it, so that spelling gets its own
        // entry when it differs.
        if (const std::string native = qv::native_path(document_path).c_str(); native != path)
            shown_names_.emplace_back(native, file.shown);
        write_copy(path, file);
        const int before = registry.Count();
        registry.LoadModuleFile(CString(), CString(name.c_str()), document_path);
        loaded_.push_back(name);
        // An unchanged count means the file added no module. That is only a note, and the
        // remaining libraries are still loaded.
        if (notes && registry.Count() == before)
            notes->push_back(std::string(file.embedded ? "the embedded module library " : "the module library ") +
                             file.shown + " gave no module the registry took");
    }
}

module_libraries::~module_libraries() {
    // The sink goes first, while the list of names it refers to still exists.
    sink_.reset();
    // No private folder means the constructor returned early, so there is nothing to put back or
    // delete.
    if (private_folder_.empty()) return;
    ModuleRegistry::Instance().SetLibraryFolder(previous_library_folder_);
    std::error_code ec;
    // The error code overload keeps a copy that cannot be deleted from throwing out of the
    // destructor.
    fs::remove_all(qv::utf8_path(private_folder_), ec);
}

// Returns true, with the reason written to err, only when embedded libraries were left out and the
// patch also uses a type the registry does not know. Left-out libraries alone are no obstacle, and
// an unknown type alone is not reported here.
bool module_libraries::refuse_unchecked(const json::value& description, const std::string& shown,
                                        std::ostream& err) const {
    if (left_out_.empty()) return false;
    const json::value* patch = description.is_object() ? description.find("patch") : nullptr;
    const json::value* module = patch ? first_unknown_module(*patch) : nullptr;
    if (!module) return false;
    const std::string type = module->find("type")->as_string();
    // Nothing tells which library would supply the type, so each one left out gets a line: two
    // libraries and one unknown type give two lines naming that type.
    for (const std::string& name : left_out_)
        err << "qvpatch: " << shown << ": the embedded module library " << name
            << " was not loaded, so its modules were not checked (\"" << type
            << "\" is no type the tool knows); --load-embedded loads the embedded libraries to check them, which "
               "runs their code\n";
    return true;
}

} // namespace qv::patch
