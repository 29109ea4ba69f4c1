// The yardstick of `qvhost render`: the least a host does to play a score
// through a plug-in and keep the sound. It loads the library, calls its
// entry point, opens and resumes the effect, strikes the notes of
// `qvhost render --bench` at frame 0 (VOICES notes from MIDI note 28 up,
// velocity 100, held to the end), runs processReplacing block by block
// straight into the channels and writes a 32-bit float WAV in one piece at
// the end; nothing else. Its file is the one
//
//     qvhost render PLUGIN.so -o OUT.wav -s SECONDS -b BLOCK -n 28:0:L:100 -n 29:0:L:100 ...
//
// writes (L beyond SECONDS), byte for byte.
//
//     qv_minimal_host PLUGIN.so OUT.wav [SECONDS [BLOCK [VOICES]]]
//
// (defaults 60 s, 512 frames, 16 voices at 44100 Hz). It prints the
// plug-in's own time: the wall-clock time of its audio calls per
// voice-sample.
#include "framework/vst2/vst2_abi.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double rate = 44100.0;
VstInt32 block_frames = 512;

VstIntPtr host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(rate);
    case audioMasterGetBlockSize: return block_frames;
    case audioMasterGetCurrentProcessLevel: return kVstProcessLevelOffline;
    default: return 0;
    }
}

void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A float WAV: "fmt " of 18 bytes, "fact", "data", samples interleaved.
std::vector<uint8_t> wav_of(const std::vector<std::vector<float>>& channels, size_t frames) {
    const uint32_t n = static_cast<uint32_t>(channels.size());
    const uint32_t data = static_cast<uint32_t>(frames * n * 4);
    std::vector<uint8_t> b;
    b.reserve(58 + data);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(b, 50 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(b, 18, 4);
    put(b, 3, 2);
    put(b, n, 2);
    put(b, static_cast<uint32_t>(rate), 4);
    put(b, static_cast<uint32_t>(rate) * n * 4, 4);
    put(b, n * 4, 2);
    put(b, 32, 2);
    put(b, 0, 2);
    b.insert(b.end(), {'f', 'a', 'c', 't'});
    put(b, 4, 4);
    put(b, static_cast<uint32_t>(frames), 4);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(b, data, 4);
    const size_t header = b.size();
    b.resize(header + data);
    for (size_t c = 0; c < n; ++c)
        for (size_t i = 0; i < frames; ++i) std::memcpy(&b[header + (i * n + c) * 4], &channels[c][i], 4);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_minimal_host PLUGIN.so OUT.wav [SECONDS [BLOCK [VOICES]]]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 60.0;
    block_frames = argc > 4 ? std::atoi(argv[4]) : 512;
    const int voices = argc > 5 ? std::atoi(argv[5]) : 16;
    if (!(seconds > 0) || block_frames < 1 || voices < 1 || voices > 100) return 2;

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto* entry = library ? reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"))
                          : nullptr;
    AEffect* e = entry ? entry(host_callback) : nullptr;
    if (!e) {
        std::fprintf(stderr, "qv_minimal_host: no effect from %s\n", argv[1]);
        return 3;
    }
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    e->dispatcher(e, effSetBlockSize, 0, block_frames, nullptr, 0);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0);

    const size_t total = static_cast<size_t>(std::llround(seconds * rate));
    std::vector<std::vector<float>> out(static_cast<size_t>(e->numOutputs), std::vector<float>(total + block_frames));
    std::vector<std::vector<float>> in(static_cast<size_t>(e->numInputs), std::vector<float>(block_frames));
    std::vector<float*> ins, outs(out.size());
    for (auto& b : in) ins.push_back(b.data());

    std::vector<VstMidiEvent> notes(static_cast<size_t>(voices));
    std::vector<uint8_t> list(sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<size_t>(voices));
    auto* events = reinterpret_cast<VstEvents*>(list.data());
    events->numEvents = voices;
    for (int i = 0; i < voices; ++i) {
        VstMidiEvent& m = notes[static_cast<size_t>(i)];
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
        m.midiData[0] = static_cast<char>(0x90);
        m.midiData[1] = static_cast<char>(28 + i);
        m.midiData[2] = 100;
        events->events[i] = reinterpret_cast<VstEvent*>(&m);
    }

    std::chrono::steady_clock::duration in_calls{};
    for (size_t pos = 0; pos < total; pos += static_cast<size_t>(block_frames)) {
        const auto n = static_cast<VstInt32>(std::min<size_t>(static_cast<size_t>(block_frames), total - pos));
        for (size_t c = 0; c < outs.size(); ++c) outs[c] = out[c].data() + pos;
        const auto start = std::chrono::steady_clock::now();
        if (pos == 0) e->dispatcher(e, effProcessEvents, 0, 0, events, 0);
        e->processReplacing(e, ins.data(), outs.data(), n);
        in_calls += std::chrono::steady_clock::now() - start;
    }
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0);

    const std::vector<uint8_t> wav = wav_of(out, total);
    FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "qv_minimal_host: cannot write %s\n", argv[2]);
        return 1;
    }
    const double call_seconds = std::chrono::duration<double>(in_calls).count();
    std::printf("%.3f s, block %d, %d voices: %.4f s in the audio calls, %.2f ns per voice-sample\n", seconds,
                block_frames, voices, call_seconds, call_seconds * 1e9 / (static_cast<double>(total) * voices));
    return 0;
}
