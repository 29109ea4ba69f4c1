/*
 * Writes patch files into throwaway folders and loads them through an application. A loaded_patch
 * puts its description in Organ.dat beside the path Organ.so, which is itself not created here;
 * load() hands that path to the application and may be called again on the same files.
 */
#include "tests/shell/shell_fixture.h"

#include "tools/patchwriter/patch_writer.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

scratch_folder::scratch_folder() {
    static std::atomic<int> serial{0};
    // The process id separates test programs running side by side, the counter the folders within
    // one; leftovers under a reused id are cleared next.
    path = fs::temp_directory_path() /
           ("qv_shell_" + std::to_string(::getpid()) + "_" + std::to_string(serial.fetch_add(1)));
    fs::remove_all(path);
    fs::create_directories(path);
}

scratch_folder::~scratch_folder() {
    std::error_code ec;
    // A test may have taken permissions away, which would block the removal. The error code keeps
    // both calls from throwing out of a destructor.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::vector<uint8_t> patch_bytes(const std::string& json) {
    return qv::patch::write_patch(json);
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& path, const std::string& text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void set_write_time(const std::string& path, int seconds_from_now) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds_from_now));
}

std::string simple_root(const std::string& top_fields, const std::string& extra_children) {
    // Both arguments are pasted in after a finished item, so text that isn't empty must begin with
    // its own comma.
    return R"({"class": "CTestContainer", "title": "Main", "children": [)"
           R"({"class": "CTestContainer", "title": "Synth")" +
           top_fields + R"(, "children": [{"class": "CTestModule", "title": "Osc"}]})" + extra_children +
           "]}";
}

std::string document_json(const std::string& fields, int version) {
    return "{\"version\": " + std::to_string(version) + ", \"document\": {" + fields + "}}";
}

loaded_patch::loaded_patch(const std::string& json, int) : library(folder.file("Organ.so")) {
    register_patch_container_doubles();
    write_file(folder.file("Organ.dat"), patch_bytes(json));
}

bool loaded_patch::load() {
    return app.LoadDocument(library.c_str());
}
