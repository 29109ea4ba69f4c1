#include "tools/qvpatch/module_libraries.h"

#include "engine/ModuleRegistry.h"
#include "framework/utf8_path.h"
#include "tools/patchwriter/patch_writer.h"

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

// The embedded files named as module libraries, by name: their bytes.
void embedded_libraries(const json::value& description, std::map<std::string, std::vector<uint8_t>>& into) {
    const json::value* document = description.is_object() ? description.find("document") : nullptr;
    const json::value* files = document && document->is_object() ? document->find("embedded_files") : nullptr;
    if (!files || !files->is_array()) return;
    for (const json::value& f : files->as_array()) {
        const json::value* name = f.is_object() ? f.find("name") : nullptr;
        if (!name || !name->is_string()) continue;
        // A bare name: what the plug-in writes out is the last component.
        std::string bare = name->as_string();
        if (const size_t cut = bare.find_last_of("/\\"); cut != std::string::npos) bare.erase(0, cut + 1);
        if (bare.empty() || bare[0] == '.' || !ModuleRegistry::IsModuleLibraryName(CString(bare.c_str()))) continue;
        if (const json::value* data = f.find("data"))
            into[bare] = hex_bytes(*data);
        else if (const json::value* text = f.find("text"))
            into[bare].assign(text->as_string().begin(), text->as_string().end());
    }
}

void folder_libraries(const std::string& folder, std::map<std::string, std::vector<uint8_t>>& into) {
    std::error_code ec;
    fs::directory_iterator it(qv::utf8_path(folder), ec);
    if (ec) throw std::runtime_error("cannot read the module folder " + folder + ": " + ec.message());
    for (const fs::directory_entry& e : it) {
        const std::string name = qv::utf8_text(e.path().filename());
        if (!ModuleRegistry::IsModuleLibraryName(CString(name.c_str())) || !e.is_regular_file(ec)) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("cannot read the module library " + qv::utf8_text(e.path()));
        into.emplace(name, std::move(bytes));
    }
}

// A new folder of the user's alone in the temporary folder.
std::string make_private_folder() {
#if defined(_WIN32)
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = fs::temp_directory_path() / ("qvpatch_modules_" + std::to_string(seed()));
        std::error_code ec;
        if (fs::create_directory(p, ec)) return qv::utf8_text(p);
    }
#else
    std::string pattern = (fs::temp_directory_path() / "qvpatch_modules_XXXXXX").string();
    if (::mkdtemp(pattern.data())) return pattern;
#endif
    throw std::runtime_error("cannot make a folder for the module libraries");
}

} // namespace

module_libraries::module_libraries(const json::value& description, const std::string& folder,
                                   std::vector<std::string>* notes) {
    std::map<std::string, std::vector<uint8_t>> libraries;
    embedded_libraries(description, libraries);
    if (!folder.empty()) folder_libraries(folder, libraries);
    if (libraries.empty()) return;

    private_folder_ = make_private_folder();
    ModuleRegistry& registry = ModuleRegistry::Instance();
    previous_library_folder_ = registry.GetLibraryFolder();
    CString library_folder((private_folder_ + "/").c_str());
    library_folder.Replace('/', '\\');
    registry.SetLibraryFolder(library_folder);
    for (const auto& [name, bytes] : libraries) {
        const std::string path = private_folder_ + "/" + name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error("cannot write the module library " + name);
        }
#if !defined(_WIN32)
        ::chmod(path.c_str(), 0700);
#endif
        const int before = registry.Count();
        CString document_path(path.c_str());
        document_path.Replace('/', '\\');
        registry.LoadModuleFile(CString(), CString(name.c_str()), document_path);
        loaded_.push_back(name);
        if (notes && registry.Count() == before)
            notes->push_back("the module library " + name + " gave no module the registry took");
    }
}

module_libraries::~module_libraries() {
    if (private_folder_.empty()) return;
    ModuleRegistry::Instance().SetLibraryFolder(previous_library_folder_);
    std::error_code ec;
    fs::remove_all(private_folder_, ec);
}

} // namespace qv::patch
