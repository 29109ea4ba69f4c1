/*
 * Drives a plug-in as a host would: the constructor opens and resumes it, play feeds it MIDI and
 * input block by block and gathers the output, and the destructor suspends and closes it. MIDI
 * sent by the plug-in arrives in the static callback, which finds its player through g_playing.
 * Times are absolute frames, based on rendered, which grows by whole blocks.
 */
#include "tests/shell/entry_player_fixture.h"

#include "document/CContainer.h"
#include "document/CUG.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/QvVst.h"
#include "shell/corvalune_main.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Null outside processReplacing, so MIDI sent during another call, such as idle, is dropped.
entry_player* g_playing = nullptr; // the player whose block runs

VstIntPtr player_host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterProcessEvents && g_playing && ptr) {
        const auto* list = static_cast<const VstEvents*>(ptr);
        for (int i = 0; i < list->numEvents; ++i) {
            const VstEvent* e = list->events[i];
            if (e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            // The cast to unsigned char comes first because char may be signed: 0x90 would
            // otherwise widen to 0xFFFFFF90 and overwrite the data bytes in the packed word.
            const auto byte = [m](int i) {
                return static_cast<uint32_t>(static_cast<unsigned char>(m->midiData[i]));
            };
            // rendered still holds the block's first frame here, so offset 5 in the block at 256
            // is stored as frame 261.
            g_playing->midi_out.push_back(
                {g_playing->rendered + m->deltaFrames, byte(0) | byte(1) << 8 | byte(2) << 16});
        }
    }
    return 0;
}

} // namespace

entry_player::entry_player(const std::string& name, const std::string& description, int block)
    : entry_player(name, description, nullptr, block) {}

entry_player::entry_player(const std::string& name, const std::string& description,
                           const std::function<void(const patch_library&)>& before, int block)
    : lib(name, description), block(block) {
    // Read before the hook and the plug-in run, so boxes past this count came after the patch was
    // built.
    boxes_of_patch_tool = boxes.sink.count();
    if (before) before(lib);
    fx = corvalune_main_for(&player_host_callback, lib.path.c_str());
    // A throw from here skips the destructor, which would use the null fx; the members already
    // built are still released.
    if (!fx)
        throw std::runtime_error("the plug-in refused the patch: " + std::string(boxes.sink.last_text()));
    fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0);
    // Rate and block size are set while the plug-in is suspended, before effMainsChanged resumes
    // it.
    fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    fx->dispatcher(fx, effSetBlockSize, 0, block, nullptr, 0);
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0);
}

entry_player::~entry_player() {
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0);
    fx->dispatcher(fx, effClose, 0, 0, nullptr, 0);
}

void entry_player::play(int64_t frames, const std::vector<midi_event>& in, const input& in_left,
                        const input& in_right) {
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    float* outs[] = {l.data(), r.data()};
    std::vector<float> in_l(static_cast<size_t>(block)), in_r(static_cast<size_t>(block));
    float* ins[] = {in_l.data(), in_r.data()};
    const int64_t end = rendered + frames;
    size_t next = 0;
    // Whole blocks are rendered: 100 frames with a block of 128 give 128, and the next call starts
    // there. Events past the last block are not sent or kept for a later call.
    while (rendered < end) {
        for (int i = 0; i < block; ++i) {
            in_l[static_cast<size_t>(i)] = in_left ? in_left(rendered + i) : 0.0f;
            in_r[static_cast<size_t>(i)] = in_right ? in_right(rendered + i) : 0.0f;
        }
        std::vector<VstMidiEvent> events;
        // The scan stops at the first event beyond this block, so an unsorted list would deliver
        // events late.
        while (next < in.size() && in[next].frame < rendered + block) {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            // With rendered at 256, frame 300 gets offset 44, while an overdue frame 200 is
            // clamped to 0.
            m.deltaFrames = static_cast<VstInt32>(std::max<int64_t>(0, in[next].frame - rendered));
            for (int i = 0; i < 3; ++i) m.midiData[i] = static_cast<char>((in[next].word >> (8 * i)) & 0xFF);
            events.push_back(m);
            ++next;
        }
        std::vector<char> storage(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
        if (!events.empty()) {
            auto* list = reinterpret_cast<VstEvents*>(storage.data());
            list->numEvents = static_cast<VstInt32>(events.size());
            // Pointers are taken once events is complete, since push_back may move its elements.
            // Both buffers outlive processReplacing, as VST 2 plug-ins may read the events until
            // then.
            for (size_t i = 0; i < events.size(); ++i)
                list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
            fx->dispatcher(fx, effProcessEvents, 0, 0, list, 0);
        }
        g_playing = this;
        fx->processReplacing(fx, ins, outs, block);
        g_playing = nullptr;
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
        rendered += block;
    }
}

void entry_player::idle() {
    fx->dispatcher(fx, effIdle, 0, 0, nullptr, 0);
}

QvVst* entry_player::effect() const {
    return static_cast<QvVst*>(AudioEffect::fromAeffect(fx));
}

// Searches the top container's direct children, not nested ones, and returns the first match.
CUG* entry_player::module(const char* title) const {
    CCorvaluneDocVST* doc = effect()->GetApp().GetVstDocument();
    auto* top = doc ? dynamic_cast<CContainer*>(doc->GetTopModule()) : nullptr;
    if (!top) return nullptr;
    for (CDocOb* d : top->GetChildren()) {
        auto* m = dynamic_cast<CUG*>(d);
        if (m && m->GetTitle() == title) return m;
    }
    return nullptr;
}
