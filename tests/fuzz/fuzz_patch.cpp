// Feeds arbitrary bytes to the plug-in as the patch file beside it, with the
// real module set, and drives it as a host does: open, set-up, resume, a few
// blocks with a note played and released, suspend, close. Whatever the
// patch holds, nothing may crash, leak, hang or touch freed memory. The
// file is an outside one, so it runs no commands and loads no module
// libraries.
#include "framework/message_box.h"
#include "framework/vst2/vst2_abi.h"
#include "shell/corvalune_main.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct quiet_sink : qv::message_sink {
    int show(const CString&, const CString&, unsigned flags) override { return qv::default_button(flags); }
};

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string folder_made;

void remove_folder() {
    std::error_code ec;
    std::filesystem::remove_all(folder_made, ec);
}

// A folder of this process's own, gone at exit: the library's path names
// the patch file, and embedded files land beside it.
std::string make_folder() {
    char dir[] = "/tmp/qv_fuzz_patch_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    folder_made = dir;
    std::atexit(remove_folder);
    // Nobody's list of trusted patches applies here.
    setenv("XDG_CONFIG_HOME", dir, 1);
    return dir;
}

VstMidiEvent midi(uint8_t status, uint8_t d1, uint8_t d2, int delta) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

void play(AEffect* e) {
    auto call = [e](VstInt32 op, VstIntPtr value, void* ptr = nullptr, float opt = 0.0f) {
        return e->dispatcher(e, op, 0, value, ptr, opt);
    };
    constexpr int frames = 256;
    call(effOpen, 0);
    call(effSetSampleRate, 0, nullptr, 44100.0f);
    call(effSetBlockSize, frames);
    call(effMainsChanged, 1);
    const int ins = e->numInputs, outs = e->numOutputs;
    if (ins >= 0 && outs >= 0 && ins <= 64 && outs <= 64) {
        std::vector<std::vector<float>> buffers(static_cast<size_t>(ins + outs), std::vector<float>(frames, 0.1f));
        std::vector<float*> in, out;
        for (int c = 0; c < ins; ++c) in.push_back(buffers[static_cast<size_t>(c)].data());
        for (int c = 0; c < outs; ++c) out.push_back(buffers[static_cast<size_t>(ins + c)].data());
        for (int block = 0; block < 6; ++block) {
            if (block == 0 || block == 3) {
                VstMidiEvent ev = block == 0 ? midi(0x90, 60, 100, 17) : midi(0x80, 60, 0, 5);
                VstEvents list{};
                list.numEvents = 1;
                list.events[0] = reinterpret_cast<VstEvent*>(&ev);
                call(effProcessEvents, 0, &list);
            }
            e->processReplacing(e, in.data(), out.data(), block == 4 ? frames / 3 : frames);
            call(effEditIdle, 0);
            call(effIdle, 0);
        }
    }
    call(effMainsChanged, 0);
    call(effClose, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quiet_sink sink;
    static const std::string folder = (qv::set_message_sink(&sink), make_folder());
    static const std::string library = folder + "/Fuzz.so";
    static const std::string patch = folder + "/Fuzz.dat";
    std::FILE* f = std::fopen(patch.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    if (AEffect* e = corvalune_main_for(&host_callback, library.c_str())) play(e);
    return 0;
}
