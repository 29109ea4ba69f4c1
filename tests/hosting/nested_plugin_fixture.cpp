/*
 * Gives each nested plug-in test a scratch module folder, copies a built form of the test plug-in
 * there and loads it through the wrapper. The wrapper's requests land in a recording host, which
 * notes them and gives prepared answers. Dispatched calls are read by queries from a loaded
 * plug-in, or from the log beside its library once closed.
 */
#include "tests/hosting/nested_plugin_fixture.h"

#include "hosting/VST_Wrapper_List.h"
#include "test_paths.h"

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {
#if defined(_WIN32)
constexpr const char* nested_suffix = ".dll";
#else
constexpr const char* nested_suffix = ".so";
#endif
} // namespace

std::string nested_form(const std::string& form) {
    return std::string(QV_NESTED_PLUGINS) + "/qv_nested_" + form + nested_suffix;
}

module_folder::module_folder() {
    std::string pattern = (fs::temp_directory_path() / "qv_modules_XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = fs::canonical(pattern);
}

module_folder::~module_folder() {
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string module_folder::add(const std::string& from, const std::string& name) const {
    const fs::path to = path / (name.empty() ? fs::path(from).filename() : fs::path(name));
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to.string();
}

void recording_host::ProcessEvents(VstEvents* e) {
    // The event pointers start 16 bytes in; only they are copied, not the events they point to.
    const auto* slots = reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(e) + 16);
    events.emplace_back(slots, slots + e->numEvents);
}

int recording_host::OpenFileSelector(int mode, CString& kind, CString& path) {
    // Noted before path is overwritten, so the record shows what the caller passed.
    selector_requests.push_back(std::to_string(mode) + "|" + kind.str() + "|" + path.str());
    if (chosen.IsEmpty()) return 0;
    path = chosen;
    return 1;
}

VstTimeInfo* recording_host::GetTime(int) {
    // Advanced before the answer: from 0, the first call sees 1.
    if (time) time->samplePos += 1;
    return time;
}

// host is declared before wrapper, so it outlives it.
nested_rig::nested_rig(int deadline_ms) : wrapper(&host, deadline_ms) {
    wrapper.SetModuleFolder(folder.path.string().c_str());
}

int nested_rig::load(const std::string& form) {
    // A library once loaded may stay mapped after it is freed: its file is
    // never written again.
    path = folder.file("qv_nested_" + form + nested_suffix);
    if (!fs::exists(path)) folder.add(nested_form(form));
    return wrapper.LoadPlugin(path.c_str(), nullptr);
}

VstIntPtr nested_rig::host_call(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    return audio_master_callback(wrapper.GetEffect(), opcode, index, value, ptr, opt);
}

std::vector<std::pair<int, int>> nested_rig::dispatched() {
    std::vector<std::pair<int, int>> ops;
    const auto n = query(nested_query::op_count);
    for (VstIntPtr i = 0; i < n; ++i)
        ops.emplace_back(static_cast<int>(query(nested_query::op_code, i)),
                         static_cast<int>(query(nested_query::op_value, i)));
    return ops;
}

// A missing log gives an empty list; an incomplete last pair is dropped.
std::vector<std::pair<int, int>> closed_log(const std::string& library) {
    std::vector<std::pair<int, int>> ops;
    std::ifstream in(library + ".ops");
    int op, value;
    while (in >> op >> value) ops.emplace_back(op, value);
    return ops;
}
