// A tiny instrument for testing hosts: a sine at the pitch of the last MIDI
// note held (A 440 Hz = note 69), at the program's level times the velocity
// over 127, on two outputs. Each note starts in cosine phase, so its first
// frame is at full level and its onset can be found to the frame. Parameter
// 1 counts the host's idle calls, so a test can see that they happen.
// Built as QV_SINE_REFUSE it refuses to open, for the host's error paths.

#include "framework/number_text.h"
#include "framework/vst2/AudioEffectX.h"
#include "framework/vst2/vst2_entry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Plays one note at a time from MIDI events queued ahead of each block. Incoming events collect in
// a fixed array; the next block is rendered in stretches between their frames, each event changing
// note, velocity and gate before the following stretch. Two programs hold the level, and parameter
// changes act on the current one. The idle counter is the only atomic member, so calls that touch
// the queue, the note or the programs must not overlap.
class sine_effect : public AudioEffectX {
public:
    enum { param_level, param_idle_calls, param_count };

    explicit sine_effect(audioMasterCallback host) : AudioEffectX(host, 2, param_count) {
        setNumInputs(0);
        setNumOutputs(2);
        setUniqueID(vst_fourcc('Q', 'v', 'S', 'n'));
        isSynth();
        canProcessReplacing();
        // The program array has no initialisers, so both names and levels must be set here before
        // anything reads them.
        vst_copy_text(programs_[0].name, "Default", kVstMaxProgNameLen);
        programs_[0].level = 0.5f;
        vst_copy_text(programs_[1].name, "Quiet", kVstMaxProgNameLen);
        programs_[1].level = 0.1f;
    }

    void resume() override {
        // Closing the gate and emptying the queue keeps a held note or stale events from sounding
        // after a restart.
        gate_ = false;
        pending_count_ = 0;
        wantEvents();
        needIdle();
    }

    // Other methods index the two programs by this number unchecked, so it is clamped: a request
    // for 5 selects program 1.
    void setProgram(VstInt32 p) override { curProgram = std::clamp(p, 0, 1); }
    void setProgramName(char* name) override {
        vst_copy_text(programs_[curProgram].name, name, kVstMaxProgNameLen);
    }
    void getProgramName(char* name) override {
        vst_copy_text(name, programs_[curProgram].name, kVstMaxProgNameLen);
    }
    bool getProgramNameIndexed(VstInt32, VstInt32 index, char* text) override {
        if (index < 0 || index >= 2) return false;
        vst_copy_text(text, programs_[index].name, kVstMaxProgNameLen);
        return true;
    }

    void setParameter(VstInt32 index, float value) override {
        // Writes to the idle counter's parameter are ignored; it changes only through idle calls.
        if (index == param_level) programs_[curProgram].level = std::clamp(value, 0.0f, 1.0f);
    }
    float getParameter(VstInt32 index) override {
        // The idle count reads as 0 here, since it doesn't fit the 0 to 1 range; its value is
        // available only as display text.
        return index == param_level ? programs_[curProgram].level : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override {
        vst_copy_text(text,
                      index == param_level        ? "Level"
                      : index == param_idle_calls ? "Idle calls"
                                                  : "",
                      31);
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        std::string s;
        if (index == param_level) {
            float l = programs_[curProgram].level;
            // Level 0.5 shows as -6.0 and 0.1 as -20.0; zero has no finite logarithm, so it gets
            // fixed text.
            s = l > 0 ? qv::format_c("%.1f", 20.0 * std::log10(l)) : "-inf";
        } else if (index == param_idle_calls) {
            s = qv::format_c("%d", idle_calls_.load());
        }
        vst_copy_text(text, s.c_str(), 31);
    }
    void getParameterLabel(VstInt32 index, char* text) override {
        vst_copy_text(text, index == param_level ? "dB" : "", 31);
    }
    bool canParameterBeAutomated(VstInt32 index) override { return index == param_level; }

    bool getEffectName(char* name) override {
        vst_copy_text(name, "Sine Test", kVstMaxEffectNameLen - 1);
        return true;
    }
    bool getVendorString(char* text) override {
        vst_copy_text(text, "Corvalune", kVstMaxVendorStrLen - 1);
        return true;
    }
    bool getProductString(char* text) override {
        vst_copy_text(text, "Sine test instrument", kVstMaxProductStrLen - 1);
        return true;
    }
    VstInt32 getVendorVersion() override { return 1; }
    VstInt32 canDo(char* text) override {
        return strcmp(text, "receiveVstEvents") == 0 || strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : -1;
    }
    VstInt32 fxIdle() override {
        ++idle_calls_;
        return 1;
    }

    VstInt32 processEvents(VstEvents* events) override {
        // Calls made before one block add to the same queue. Once it holds 512 events, further
        // ones are dropped until a block empties it.
        for (VstInt32 i = 0; i < events->numEvents && pending_count_ < max_pending; ++i) {
            const VstEvent* e = events->events[i];
            if (!e || e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            pending_[pending_count_++] = {m->deltaFrames, static_cast<unsigned char>(m->midiData[0]),
                                          static_cast<unsigned char>(m->midiData[1]),
                                          static_cast<unsigned char>(m->midiData[2])};
        }
        return 1;
    }

    void processReplacing(float**, float** outputs, VstInt32 frames) override {
        VstInt32 at = 0;
        // One pass more than there are events renders the tail. With 64 frames and events at 10
        // and 40, the stretches are 0 to 10, 10 to 40 and 40 to 64.
        for (int i = 0; i <= pending_count_; ++i) {
            // Clamping keeps time from running backwards: an event at 5 queued after one at 10
            // takes effect at 10, and one past the block's end takes effect after its last frame.
            VstInt32 until = i < pending_count_ ? std::clamp(pending_[i].delta, at, frames) : frames;
            render(outputs, at, until);
            at = until;
            if (i < pending_count_) apply(pending_[i]);
        }
        pending_count_ = 0;
    }

private:
    struct program {
        char name[kVstMaxProgNameLen + 1];
        float level;
    };
    struct midi {
        VstInt32 delta;
        unsigned char status, data1, data2;
    };

    void apply(const midi& m) {
        // Dropping the low four bits removes the MIDI channel, so notes on every channel are
        // treated alike.
        const int kind = m.status & 0xF0;
        // A note-on with velocity 0 counts as a release, so it falls through to the next branch.
        if (kind == 0x90 && m.data2 > 0) {
            note_ = m.data1;
            velocity_ = m.data2;
            gate_ = true;
            phase_ = 0.25; // cosine phase: full level at once
        } else if ((kind == 0x80 || kind == 0x90) && m.data1 == note_) {
            // Only the latest note's release silences it. After 60 then 64, releasing 60 does
            // nothing, and releasing 64 gives silence rather than a return to 60.
            gate_ = false;
        } else if (kind == 0xB0 && (m.data1 == 120 || m.data1 == 123)) {
            // Controllers 120 (all sound off) and 123 (all notes off) close the gate whichever
            // note is held.
            gate_ = false;
        }
    }

    void render(float** outputs, VstInt32 from, VstInt32 to) {
        // Cycles per frame: note 69 at 44100 Hz steps by about 0.00998, and note 81, an octave up,
        // by twice that.
        const double step = 440.0 * std::pow(2.0, (note_ - 69) / 12.0) / getSampleRate();
        const float gain = gate_ ? programs_[curProgram].level * velocity_ / 127.0f : 0.0f;
        for (VstInt32 i = from; i < to; ++i) {
            float s = gate_ ? gain * static_cast<float>(std::sin(2.0 * M_PI * phase_)) : 0.0f;
            phase_ += step;
            // Keeping only the fraction holds the phase between 0 and 1, so precision doesn't fade
            // on long notes.
            phase_ -= std::floor(phase_);
            outputs[0][i] = outputs[1][i] = s;
        }
    }

    static constexpr int max_pending = 512;
    program programs_[2];
    midi pending_[max_pending];
    int pending_count_ = 0;
    int note_ = 69, velocity_ = 0;
    bool gate_ = false;
    double phase_ = 0;
    std::atomic<int> idle_calls_{0};
};

AEffect* create_sine(audioMasterCallback host) {
    // A missing host, or one that answers the version query with zero, gets no plug-in. The query
    // passes a null effect because none exists yet.
    if (!host || !host(nullptr, audioMasterVersion, 0, 0, nullptr, 0)) return nullptr;
#ifdef QV_SINE_REFUSE
    return nullptr;
#else
    return (new sine_effect(host))->getAeffect();
#endif
}

} // namespace

QV_VST2_ENTRY(create_sine)
