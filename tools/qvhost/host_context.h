#pragma once
// The host side of one loaded effect: the answers to its host callback, the
// musical time of the render, and a record of what the effect told the host.
//
// Threads: the effect may call back from the UI thread and from the audio
// thread. The position is set by the renderer between blocks; the records
// are guarded by a lock.

#include "framework/vst2/vst2_abi.h"
#include "tools/qvhost/tempo_map.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qvhost {

class host_context {
public:
    host_context();
    ~host_context();
    host_context(const host_context&) = delete;
    host_context& operator=(const host_context&) = delete;

    // The callback handed to every entry point. It finds the context of the
    // effect that calls (see attach); calls made from inside an entry point,
    // before the effect is known, reach the context that is loading.
    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);

    // Answers one host call; the callback lands here.
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // Routing of callback calls to contexts (used by plugin_instance).
    void begin_loading(); // calls with an unknown effect come here until end_loading
    void end_loading();
    void attach(AEffect* effect); // calls from this effect come here until detach
    void detach(AEffect* effect);

    // Settings answered to the effect.
    double sample_rate = 44100.0;
    VstInt32 block_size = 512;
    tempo_map tempo;
    std::string vendor = "Corvalune";
    std::string product = "qvhost";
    VstInt32 vendor_version = 1;
    // Answered to audioMasterGetCurrentProcessLevel; rendering to a file
    // says offline, so file players wait for their data.
    VstInt32 process_level = kVstProcessLevelRealtime;

    // Moves the transport to a sample position; the time information
    // answered to audioMasterGetTime follows it. changed marks a jump.
    void set_position(int64_t sample_pos, bool playing, bool changed = false);
    const VstTimeInfo& time_info() const { return time_; }

    // What the effect told the host.
    struct automation_record {
        int64_t sample_pos;
        VstInt32 index;
        float value;
    };
    struct midi_out_record {
        int64_t frame; // absolute: block start + deltaFrames
        uint8_t data[3];
    };
    std::vector<automation_record> automation() const;
    std::vector<midi_out_record> midi_output() const;
    bool wants_midi() const;
    bool wants_idle() const;
    int display_updates() const;

private:
    VstTimeInfo time_{};
    int64_t sample_pos_ = 0;
    mutable std::mutex lock_;
    std::vector<automation_record> automation_;
    std::vector<midi_out_record> midi_out_;
    bool wants_midi_ = false, wants_idle_ = false;
    int display_updates_ = 0;
};

// canDo texts the host answers 1 to; any other text gets 0.
bool host_can_do(const char* text);

} // namespace qvhost
