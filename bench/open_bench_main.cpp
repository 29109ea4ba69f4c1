// How much opening an instance costs: the processor time of each
// VSTPluginMain call, as a host that scans or opens a project of many
// instances pays it before a note plays: the calling thread's, and the
// whole process's (nested plug-ins open on a loader thread).
//
//     qv_open_bench [--opens N] [--keep] PLUGIN.so...
//
// For each library it opens N instances (default 10) one after the other,
// closing each again unless --keep, and prints the first open's time, the
// median of the later ones (the process-wide set-up is paid once) and the
// resident memory after the first and after the last open. Instruction
// counts come from running it under callgrind with two and with three
// opens: the difference is the third instance's.
#include "framework/vst2/vst2_abi.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The first, and the median of the later ones.
void print_times(const char* what, const std::vector<double>& times) {
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    std::printf("%s first open %.2f ms", what, times[0] * 1e3);
    if (!later.empty()) std::printf(", then %.3f ms (median of %zu)", later[later.size() / 2] * 1e3, later.size());
}

double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

int bench(const char* path, int opens, bool keep) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto* entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                          : nullptr;
    if (!entry) {
        std::fprintf(stderr, "qv_open_bench: %s: %s\n", path, library ? "no VSTPluginMain" : dlerror());
        return 3;
    }
    std::vector<double> times, process_times;
    std::vector<AEffect*> kept;
    double first_mb = 0;
    for (int i = 0; i < opens; ++i) {
        const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), p0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        AEffect* e = entry(host_callback);
        times.push_back(cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0);
        process_times.push_back(cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0);
        if (!e) {
            std::fprintf(stderr, "qv_open_bench: %s refused to open\n", path);
            return 5;
        }
        if (keep)
            kept.push_back(e);
        else
            e->dispatcher(e, effClose, 0, 0, nullptr, 0);
        if (i == 0) first_mb = resident_mb();
    }
    const double last_mb = resident_mb();
    const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    std::printf("%s:", name);
    print_times("", times);
    print_times("; whole process:", process_times);
    std::printf("; resident %.1f MB after the first, %.1f MB after %d%s\n", first_mb, last_mb, opens,
                keep ? " kept open" : "");
    for (AEffect* e : kept) e->dispatcher(e, effClose, 0, 0, nullptr, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int opens = 10;
    bool keep = false;
    std::vector<const char*> plugins;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--opens") && i + 1 < argc)
            opens = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep"))
            keep = true;
        else
            plugins.push_back(argv[i]);
    }
    if (plugins.empty() || opens < 1) {
        std::fprintf(stderr, "usage: qv_open_bench [--opens N] [--keep] PLUGIN.so...\n");
        return 2;
    }
    for (const char* p : plugins)
        if (int code = bench(p, opens, keep)) return code;
    return 0;
}
