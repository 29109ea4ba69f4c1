/*
 * Carries audio buffers and MIDI between the host's audio call and the two modules held in input_
 * and output_. begin_audio_block comes first, then the host's events, then the engine's run, and
 * last collect_midi_output, which turns the output module's ring records into VstMidiEvents. An
 * empty slot skips that side. The returned event block is refilled by the next
 * collect_midi_output, so the host has to read it before then.
 */
#include "shell/vst_host_io.h"

#include "engine/QvAudioMaster.h"
#include "framework/vst2/AudioEffect.h"
#include "shell/ug_vst_in.h"
#include "shell/ug_vst_out.h"

#include <cstddef>

// The host reads the block as VstEvents with room for every event.
static_assert(vst_host_io::max_midi_events == ug_vst_out::midi_ring_capacity);

// The pointers are tied to midi_events_ here for good, so collect_midi_output only fills records
// and sets numEvents.
vst_host_io::vst_host_io() : midi_events_(new VstMidiEvent[max_midi_events]()), block_(new event_block()) {
    static_assert(offsetof(event_block, events) == offsetof(VstEvents, events));
    for (int i = 0; i < max_midi_events; ++i)
        block_->events[i] = reinterpret_cast<VstEvent*>(&midi_events_[i]);
}

vst_host_io::~vst_host_io() = default;

vst_host_io* vst_host_io::of_engine(QvAudioMaster* engine) {
    engine_application* app = engine ? engine->GetApplication() : nullptr;
    AudioEffect* effect = app ? AudioEffect::fromAeffect(app->GetEffect()) : nullptr;
    // An effect of another class ends as null, and so does a null effect, since dynamic_cast
    // passes null through.
    return dynamic_cast<vst_host_io*>(effect);
}

void vst_host_io::attach_input(ug_vst_in* m) {
    input_.store(m, std::memory_order_release);
}

void vst_host_io::detach_input(ug_vst_in* m) {
    // On a mismatch the exchange writes the current module into m, which is only the local copy of
    // the argument.
    input_.compare_exchange_strong(m, nullptr, std::memory_order_acq_rel);
}

void vst_host_io::attach_output(ug_vst_out* m) {
    output_.store(m, std::memory_order_release);
}

void vst_host_io::detach_output(ug_vst_out* m) {
    output_.compare_exchange_strong(m, nullptr, std::memory_order_acq_rel);
}

void vst_host_io::begin_audio_block(float** inputs, int input_count, float** outputs, int output_count, int frames,
                                    bool replacing) {
    set_replacing(replacing);
    if (ug_vst_out* out = vst_output()) out->set_buffers(outputs, output_count, frames);
    if (ug_vst_in* in = vst_input()) in->set_buffers(inputs, input_count, frames);
}

void vst_host_io::deliver_host_event(const VstEvent& e) {
    ug_vst_in* in = vst_input();
    if (!in || e.type != kVstMidiType) return;
    const auto& m = reinterpret_cast<const VstMidiEvent&>(e);
    // Plain char may be signed: without the step through unsigned char, a status of 0x90 would
    // sign-extend over the data bits. The bytes 0x90, 60, 100 pack to 0x643C90.
    const auto byte = [&](int i) { return static_cast<int32_t>(static_cast<unsigned char>(m.midiData[i])); };
    in->send_midi(m.deltaFrames, byte(0) | byte(1) << 8 | byte(2) << 16);
}

void vst_host_io::deliver_host_events(const VstEvents* events) {
    if (!events) return;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
        if (const VstEvent* e = events->events[i]) deliver_host_event(*e);
}

VstEvents* vst_host_io::collect_midi_output(int frames) {
    ug_vst_out* out = vst_output();
    if (!out) return nullptr;
    midi_ring_buffer& ring = out->midi_ring();
    // The effect is the ring's only reader, so the ring's own read cursor is
    // the effect's: it stays right when the ring drops its oldest records.
    int cursor = ring.read_cursor();
    if (cursor == ring.write_index()) return nullptr;

    // The engine has already run the block, so its start lies frames back: now 1000 and frames 256
    // give 744, and a record stamped 800 gets offset 56. Unsigned subtraction with the signed cast
    // below keeps offsets right when the clock wraps.
    const uint32_t block_start = out->get_engine()->now() - static_cast<uint32_t>(frames);
    int n = 0;
    while (cursor != ring.write_index() && n < max_midi_events) {
        const int32_t offset = static_cast<int32_t>(ring.peek(cursor).timestamp - block_start);
        // Tested before the pop, so a record due in a later block stays unread.
        if (offset >= frames) break;
        const midi_record r = ring.pop(cursor);
        VstMidiEvent& e = midi_events_[static_cast<size_t>(n++)];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = 24;
        // A record stamped before this block goes out at its first sample.
        e.deltaFrames = offset > 0 ? offset : 0;
        const int status = r.message & 0xFF;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>((r.message >> 8) & 0xFF);
        // Program change and channel pressure carry 255 in the unused byte.
        const bool two_bytes = status >= 0xC0 && status <= 0xDF;
        e.midiData[2] = static_cast<char>(two_bytes ? 0xFF : (r.message >> 16) & 0xFF);
    }
    block_->numEvents = n;
    block_->reserved = 0;
    return reinterpret_cast<VstEvents*>(block_.get());
}
