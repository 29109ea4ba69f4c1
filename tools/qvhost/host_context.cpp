/*
 * Routes host calls from effects to the host_context that owns them and answers them there. The
 * static callback looks the effect up in one process-wide table, then answer serves the call from
 * the public settings, the time information or the records. The renderer calls set_position before
 * each block, and both the time answers and the positions of recorded events derive from it. Two
 * locks are in play: one for the routing table, and one in each context for its records.
 */
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/alloc_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace qvhost {

namespace {

// The table shared by all contexts. loading is a single slot, so only one context at a time can
// receive calls from effects that are not yet attached.
struct routing {
    std::mutex lock;
    std::map<AEffect*, host_context*> by_effect;
    host_context* loading = nullptr;
};

// A function-local static is built on first use, and its initialisation is thread-safe, so a
// context may be created at any point of the program.
routing& routes() {
    static routing r;
    return r;
}

// Cuts the text to room - 1 bytes and ends it with a zero, so room must be at least 1: a room of 8
// keeps 7 characters.
void copy_text(void* ptr, const std::string& text, size_t room) {
    if (!ptr) return;
    size_t n = std::min(text.size(), room - 1);
    memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}

} // namespace

bool host_can_do(const char* text) {
    static const char* const yes[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                      "receiveVstEvents", "receiveVstMidiEvent", "supplyIdle"};
    if (!text) return false;
    for (const char* y : yes)
        if (strcmp(text, y) == 0) return true;
    return false;
}

host_context::host_context() {
    // Fills time_ at once, so an effect that asks for the time while loading gets valid fields
    // rather than zeros.
    set_position(0, false);
}

// Clears every route to this context, including effects that were never detached, so that no later
// callback can look up a dead pointer.
host_context::~host_context() {
    routing& r = routes();
    std::lock_guard<std::mutex> g(r.lock);
    if (r.loading == this) r.loading = nullptr;
    for (auto it = r.by_effect.begin(); it != r.by_effect.end();)
        it = it->second == this ? r.by_effect.erase(it) : std::next(it);
}

void host_context::begin_loading() {
    std::lock_guard<std::mutex> g(routes().lock);
    routes().loading = this;
}

void host_context::end_loading() {
    std::lock_guard<std::mutex> g(routes().lock);
    // Clears the slot only if it is still this context's, so a late end_loading cannot cut off
    // another context that has begun loading since.
    if (routes().loading == this) routes().loading = nullptr;
}

void host_context::attach(AEffect* effect) {
    std::lock_guard<std::mutex> g(routes().lock);
    routes().by_effect[effect] = this;
}

void host_context::detach(AEffect* effect) {
    std::lock_guard<std::mutex> g(routes().lock);
    auto it = routes().by_effect.find(effect);
    // The owner is checked because a later attach may have given the same effect to another
    // context.
    if (it != routes().by_effect.end() && it->second == this) routes().by_effect.erase(it);
}

VstIntPtr host_context::callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
    // The host's own work: what it allocates is not the effect's doing.
    alloc_tracker::pause host_work;
    host_context* host = nullptr;
    {
        routing& r = routes();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = effect ? r.by_effect.find(effect) : r.by_effect.end();
        // An unknown effect, or none, falls back to the loading context. This matters inside an
        // entry point, where the effect may call with a pointer the host has not been given yet.
        host = it != r.by_effect.end() ? it->second : r.loading;
    }
    // The routing lock is already released here, so a slow answer does not hold up other effects.
    // The context must stay alive until the answer returns.
    if (host) return host->answer(effect, opcode, index, value, ptr, opt);
    return opcode == audioMasterVersion ? 2400 : 0; // a stray effect still learns who we are
}

// Rebuilds the whole time structure from the sample position. A change to sample_rate or tempo
// shows up in it only at the next call. Sample 22050 at 44100 Hz gives 0.5 s, which at a steady
// 120 bpm is quarter-note position 1.
void host_context::set_position(int64_t sample_pos, bool playing, bool changed) {
    sample_pos_ = sample_pos;
    const double seconds = static_cast<double>(sample_pos) / sample_rate;
    const double ppq = tempo.ppq_at_seconds(seconds);
    const tempo_map::signature sig = tempo.signature_at_ppq(ppq);
    time_ = VstTimeInfo{};
    time_.samplePos = static_cast<double>(sample_pos);
    time_.sampleRate = sample_rate;
    time_.nanoSeconds = seconds * 1e9;
    time_.ppqPos = ppq;
    time_.tempo = tempo.bpm_at_ppq(ppq);
    time_.barStartPos = tempo.bar_start_at_ppq(ppq);
    time_.timeSigNumerator = sig.numerator;
    time_.timeSigDenominator = sig.denominator;
    time_.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
    if (playing) time_.flags |= kVstTransportPlaying;
    if (changed) time_.flags |= kVstTransportChanged;
}

VstIntPtr host_context::answer(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
    switch (opcode) {
    case audioMasterAutomate: {
        std::lock_guard<std::mutex> g(lock_);
        // An automation call carries no offset within the block, so it is stamped with the
        // position last set, the block's start.
        automation_.push_back({sample_pos_, index, opt});
        return 0;
    }
    case audioMasterVersion:
        return 2400;
    case audioMasterIdle:
        return 0;
    case audioMasterWantMidi: {
        std::lock_guard<std::mutex> g(lock_);
        wants_midi_ = true;
        return 1;
    }
    case audioMasterGetTime:
        // The effect gets the address of time_ itself, not a copy: the pointer stays the same
        // between calls and its contents change with set_position.
        return reinterpret_cast<VstIntPtr>(&time_);
    case audioMasterProcessEvents: {
        auto* events = static_cast<VstEvents*>(ptr);
        if (!events) return 0;
        std::lock_guard<std::mutex> g(lock_);
        for (VstInt32 i = 0; i < events->numEvents; ++i) {
            const VstEvent* e = events->events[i];
            if (!e || e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            // deltaFrames counts from the block's start, so an event 10 frames into a block at
            // 1024 is recorded at 1034.
            midi_out_.push_back({sample_pos_ + m->deltaFrames,
                                 {static_cast<uint8_t>(m->midiData[0]), static_cast<uint8_t>(m->midiData[1]),
                                  static_cast<uint8_t>(m->midiData[2])}});
        }
        return 1;
    }
    case audioMasterTempoAt:
        // value is a sample position, turned into seconds for the tempo map. The answer is in
        // ten-thousandths of a bpm, so 120 bpm is answered as 1200000.
        return static_cast<VstIntPtr>(
            std::lround(tempo.bpm_at_seconds(static_cast<double>(value) / sample_rate) * 10000.0));
    case audioMasterNeedIdle: {
        std::lock_guard<std::mutex> g(lock_);
        wants_idle_ = true;
        return 1;
    }
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(std::lround(sample_rate));
    case audioMasterGetBlockSize:
        return block_size;
    case audioMasterGetVendorString:
        copy_text(ptr, vendor, kVstMaxVendorStrLen);
        return 1;
    case audioMasterGetProductString:
        copy_text(ptr, product, kVstMaxProductStrLen);
        return 1;
    case audioMasterGetVendorVersion:
        return vendor_version;
    case audioMasterCanDo:
        return host_can_do(static_cast<const char*>(ptr)) ? 1 : 0;
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterGetCurrentProcessLevel:
        return process_level;
    case audioMasterUpdateDisplay: {
        std::lock_guard<std::mutex> g(lock_);
        ++display_updates_;
        return 1;
    }
    default:
        return 0;
    }
}

// Returns a copy made under the lock, so the caller can walk it while the effect goes on
// reporting.
std::vector<host_context::automation_record> host_context::automation() const {
    std::lock_guard<std::mutex> g(lock_);
    return automation_;
}

std::vector<host_context::midi_out_record> host_context::midi_output() const {
    std::lock_guard<std::mutex> g(lock_);
    return midi_out_;
}

bool host_context::wants_midi() const {
    std::lock_guard<std::mutex> g(lock_);
    return wants_midi_;
}

bool host_context::wants_idle() const {
    std::lock_guard<std::mutex> g(lock_);
    return wants_idle_;
}

int host_context::display_updates() const {
    std::lock_guard<std::mutex> g(lock_);
    return display_updates_;
}

} // namespace qvhost
