// MIDI into and out of the plug-in of "VST Plugin", and the controllers
// that move its parameters.
#include "hosting/ug_vst_plugin.h"

#include "document/parameter_vst.h"
#include "hosting/VST_Wrapper.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// A message can go two ways: a mapped controller becomes an event that handle_event passes to
// on_controller, and the message itself is queued for the plug-in in either case.
void ug_vst_plugin::post_midi_event(uint32_t time, int32_t message, UPlug*) {
    // With pieces the plug-in hears a message in the piece of its time plus
    // one piece, whose output is the one due at that time.
    if (fix_alignment_) time += piece_frames;
    const auto word = static_cast<uint32_t>(message);
    if (midi_automation_ && (word & 0xFF) == 0xB0) {
        // Status is the lowest byte, then the two data bytes: 0x4007B0 is controller 7 with value
        // 64.
        const int controller = static_cast<int>((word >> 8) & 0x7F);
        const int value = static_cast<int>((word >> 16) & 0x7F);
        // The parameter numbers are followed whatever is mapped, so a
        // data entry never moves a parameter another number was chosen for.
        const bool number = controller >= 98 && controller <= 101;
        if (number || (automation_ && !automation_->list(controller).empty()))
            add_event(new_event(time, UET_CONTROLLER, controller, value), true);
    }
    midi_queue_.push(time, word);
}

void ug_vst_plugin::send_midi_to_plugin(uint32_t start, int length) {
    events_.Clear();
    int used = 0;
    const bool one_channel = midi_in_.channel_filter != -1;
    while (!midi_queue_.empty()) {
        const vst_midi_queue::entry e = midi_queue_.front();
        // The signed difference survives a wrap of the clock: start 0xFFFFFFF0 and time 0x10 give
        // 32. A message that is already late gives a negative delta, which becomes frame 0 below.
        const auto delta = static_cast<int32_t>(e.time - start);
        // The first message not yet due ends the loop, and it stays queued with those behind it
        // for a later call.
        if (delta >= length) break;
        // Taken out before the checks, so a message that is skipped cannot block the queue.
        midi_queue_.pop();
        const uint32_t status = e.message & 0xFF;
        // System messages are not for the plug-in, and a word without a
        // status byte is no message.
        if (status >= 0xF0 || status < 0x80 || used == vst_midi_queue::capacity) continue;
        VstMidiEvent& ev = event_pool_[static_cast<size_t>(used++)];
        // Pool entries are used again at every call, so what the last one left must go.
        std::memset(&ev, 0, sizeof ev);
        ev.type = kVstMidiType;
        ev.byteSize = 24;
        ev.deltaFrames = std::max(delta, 0);
        const uint32_t kind = status & 0xF0;
        // With a channel chosen the channel bits are cleared: 0x93 goes out as 0x90.
        ev.midiData[0] = static_cast<char>(one_channel ? kind : status);
        ev.midiData[1] = static_cast<char>((e.message >> 8) & 0x7F);
        // Program change and channel pressure have a single data byte, so the third byte is filled
        // with 0xFF.
        ev.midiData[2] = static_cast<char>(kind == 0xC0 || kind == 0xD0 ? 0xFF : (e.message >> 16) & 0x7F);
        events_.Add(reinterpret_cast<VstEvent*>(&ev));
    }
}

void ug_vst_plugin::on_plugin_midi_out(const VstEvents* events) {
    if (!events || !wrapper_ || !wrapper_->IsInProcessCall()) return;
    // Read through a plain pointer, as a list may hold more entries than the array in the struct
    // declares.
    const auto* slots = reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(events) +
                                                           offsetof(VstEvents, events));
    // A negative count becomes 0, and entries past the bound are not read.
    const int n = std::clamp<int>(events->numEvents, 0, VST_Wrapper::max_sent_events);
    for (int i = 0; i < n; ++i) {
        const VstEvent* e = slots[i];
        if (!e || e->type != kVstMidiType || e->byteSize < 24) continue;
        const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
        const int delta = std::clamp<int>(m->deltaFrames, 0, call_frames_);
        // Where char is signed, 0x90 would widen to a negative number and set all the higher bits;
        // the casts to uint8_t prevent that.
        const uint32_t message = static_cast<uint8_t>(m->midiData[0]) |
                                 static_cast<uint32_t>(static_cast<uint8_t>(m->midiData[1])) << 8 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(m->midiData[2])) << 16;
        midi_out_.send(midi_record{call_time_ + static_cast<uint32_t>(delta), static_cast<int32_t>(message)});
    }
}

void ug_vst_plugin::handle_event(ug_event* e) {
    if (e->kind != UET_CONTROLLER) {
        ug_base::handle_event(e);
        return;
    }
    on_controller(e->parm1, e->parm2 & 0x7F);
}

namespace {

// From -1, a low part of 5 gives -123: the high bits stay set, so the number remains negative
// until its high part arrives.
int16_t vst_plugin_with_low_bits(int16_t number, int value) {
    return static_cast<int16_t>((number & ~0x7F) | value);
}

// Replaces everything above the low seven bits, the sign included: -123 with a high part of 2
// gives 5 + 256 = 261.
int16_t vst_plugin_with_high_bits(int16_t number, int value) {
    return static_cast<int16_t>((number & 0x7F) | (value << 7));
}

} // namespace

// Controllers 98 to 101 only choose a number and return. Choosing an NRPN forgets the RPN and the
// reverse, so a data entry follows the latest choice.
void ug_vst_plugin::on_controller(int k, int v) {
    switch (k) {
    case 98:
        nrpn_ = vst_plugin_with_low_bits(nrpn_, v);
        rpn_ = -1;
        return;
    case 99:
        nrpn_ = vst_plugin_with_high_bits(nrpn_, v);
        rpn_ = -1;
        return;
    case 100:
        rpn_ = vst_plugin_with_low_bits(rpn_, v);
        nrpn_ = -1;
        return;
    case 101:
        rpn_ = vst_plugin_with_high_bits(rpn_, v);
        nrpn_ = -1;
        return;
    default:
        break;
    }
    if (!automation_) return;
    bool moved = false;
    for (parameter_vst* p : automation_->list(k)) {
        int m = p->GetMidiControllerId();
        // A parameter mapped to 99 or 101 acts as if mapped to controller 6 while its number is
        // chosen, so 6 and 38 move it. Otherwise it keeps 99 or 101, which k cannot be here, and
        // is passed over.
        if ((m == 99 && nrpn_ == p->GetNrpn()) || (m == 101 && rpn_ == p->GetNrpn())) m = 6;
        uint16_t value = p->GetMidiValue();
        // Each controller replaces one half of the 14-bit value: from 0, controller 6 with 64
        // gives 8192, then controller 38 with 5 gives 8197.
        if (k == m)
            value = static_cast<uint16_t>((value & 0x7F) | (v << 7));
        else if (m < 32 && k == m + 32)
            value = static_cast<uint16_t>((value & 0x3F80) | v);
        else
            continue;
        p->SetMidiValue(value);
        p->SendToPlugin();
        moved = true;
    }
    // One request covers all the parameters this controller moved.
    if (moved) request_refresh();
}
