// Cost per sample frame of "VST Plugin" hosting the test effect (a stereo
// pass-through at its level), direct and in 32-frame pieces
// (range(0) = 1), in host blocks of 512 and sub-blocks of 512. The effect's
// own work is included. The effect is the one built beside this program
// (tests/plugins/test_synth); without it the benchmark is skipped.

#include "bench/bench_modules.h"
#include "hosting/VST_HostApp.h"
#include "hosting/VST_Wrapper.h"
#include "hosting/ug_vst_plugin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct vst_bench_host : VST_HostApp {
    void RequestIdle() override {}
    void CancelIdle() override {}
    void ProcessEvents(VstEvents*) override {}
    int SetTime(VstTimeInfo*) override { return 0; }
    VstTimeInfo* GetTime(int) override { return nullptr; }
    int GetSampleRate() override { return 44100; }
    int GetBlockSize() override { return bench_modules::host_block; }
    int OpenFileSelector(int, CString&, CString&) override { return 0; }
    void Automate(int, float) override {}
    bool GetHostFlag() override { return false; }
    void UpdateDisplay() override {}
};

fs::path vst_bench_effect() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "tests/plugins/test_synth/qv_test_effect.so";
}

// A module folder of its own holding a copy of the effect, removed after.
struct vst_bench_folder {
    vst_bench_folder() {
        std::string pattern = (fs::temp_directory_path() / "qv_bench_modules_XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = fs::canonical(pattern);
    }
    ~vst_bench_folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

void BM_VstPlugin(benchmark::State& state) {
    const fs::path effect = vst_bench_effect();
    vst_bench_folder folder;
    std::error_code ec;
    if (folder.path.empty() || !fs::copy_file(effect, folder.path / effect.filename(), ec)) {
        state.SkipWithError("no test effect beside the benchmark (build the tests)");
        return;
    }
    vst_bench_host host;
    VST_Wrapper wrapper(&host);
    wrapper.SetModuleFolder(folder.path.c_str());
    if (wrapper.LoadPlugin((folder.path / effect.filename()).c_str(), nullptr) != 0) {
        state.SkipWithError("the test effect did not load");
        return;
    }
    auto* module = new ug_vst_plugin;
    module->set_wrapper(&wrapper);
    // Plugs from the pins: the three fix pins are 3 to 5, the two outputs
    // added after them 6 and 7; the effect's inputs read zeros.
    const char* pieces = state.range(0) ? "1" : "0";
    {
        bench_modules::bench_patch p(module, {}, {}, {6, 7}, {{4, pieces}}, 2);
        bench_modules::run(state, p);
        module->close();
    }
}
BENCHMARK(BM_VstPlugin)->ArgName("pieces")->Arg(0)->Arg(1);

} // namespace
