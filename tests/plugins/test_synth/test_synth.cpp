// A small monophonic instrument for host tests and the validator: four
// programs of four parameters, bank and preset chunks, and MIDI output (with
// "Echo" on, every note it receives goes back to the host an octave up, at
// the same frame). Built as QV_TEST_EFFECT it is an effect with two inputs
// that it passes through at the program's level (times QV_TEST_EFFECT_GAIN,
// for a build that stands in for a newer version of the same effect).
//
// The QV_FAULT_* builds carry one deliberate fault each, so tests can show
// that the validator finds it:
//   QV_FAULT_NAN          a level correction valid only up to 100 kHz turns
//                         the output into NaN at higher rates;
//   QV_FAULT_ALLOC        processReplacing renders into a fresh heap buffer;
//   QV_FAULT_CHUNK_CRASH  setChunk trusts the lengths a chunk promises and
//                         crashes on a truncated one;
//   QV_FAULT_HANG         processReplacing waits for whole 16-frame packets
//                         and never returns from a block of another length;
//   QV_FAULT_LOST_AUTOMATION  values set off the constructing thread wait in a
//                         queue of 64 for the next block, and a full queue
//                         drops the rest: a burst loses its last values;
//   QV_FAULT_SILENT_FLUSH a resume off the constructing thread (a host's
//                         flush on its audio thread) leaves the output silent.
//
// Threads: parameters, the current program and the sample rate are atomics,
// so the UI thread may change them while the audio thread renders; resume
// leaves the note and the pending events to the audio thread to forget.

#include "framework/number_text.h"
#include "framework/vst2/AudioEffectX.h"
#include "framework/vst2/vst2_entry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int program_count = 4;
constexpr int name_bytes = kVstMaxProgNameLen; // with its terminating zero

// Bank chunk: "QvTb", version, program count, current program, then per
// program its name (24 bytes) and its four values. Preset chunk: "QvTp",
// version, name and values. Integers and floats in the machine's order.
constexpr uint32_t bank_magic = 0x62547651;   // "QvTb" as stored
constexpr uint32_t preset_magic = 0x70547651; // "QvTp"
constexpr uint32_t chunk_version = 1;

class test_synth : public AudioEffectX {
public:
    enum { param_level, param_detune, param_wave, param_echo, param_count };

    explicit test_synth(audioMasterCallback host) : AudioEffectX(host, program_count, param_count) {
#ifdef QV_FAULT_LOST_AUTOMATION
        queue_.reserve(64); // the fault is the queue's room, not the heap
#endif
#ifdef QV_TEST_EFFECT
        setNumInputs(2);
        setUniqueID(vst_fourcc('Q', 'v', 'T', 'e'));
#else
        setNumInputs(0);
        isSynth();
        setUniqueID(vst_fourcc('Q', 'v', 'T', 's'));
#endif
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        const struct {
            const char* name;
            float level, detune, wave, echo;
        } init[program_count] = {{"Init", 0.5f, 0.5f, 0.0f, 0.0f},
                                 {"Soft", 0.1f, 0.5f, 0.0f, 0.0f},
                                 {"Square Lead", 0.4f, 0.55f, 0.5f, 0.0f},
                                 {"Saw Echo", 0.3f, 0.45f, 1.0f, 1.0f}};
        for (int p = 0; p < program_count; ++p) {
            set_name(programs_[p].name, init[p].name);
            programs_[p].values[param_level] = init[p].level;
            programs_[p].values[param_detune] = init[p].detune;
            programs_[p].values[param_wave] = init[p].wave;
            programs_[p].values[param_echo] = init[p].echo;
        }
    }

    void setSampleRate(float rate) override {
        AudioEffectX::setSampleRate(rate);
        rate_.store(rate);
    }

    void resume() override {
        restart_.store(true);
#ifdef QV_FAULT_NAN
        // A level correction worked out for rates up to 100 kHz, unguarded above.
        correction_.store(
            static_cast<float>(std::sqrt((1.0 - rate_.load() / 100000.0) / (1.0 - 44100.0 / 100000.0))));
#endif
        wantEvents();
#ifdef QV_FAULT_SILENT_FLUSH
        muted_.store(std::this_thread::get_id() != ui_thread_);
#endif
    }

    void setProgram(VstInt32 p) override {
        program_.store(std::clamp(p, 0, program_count - 1));
    }
    VstInt32 getProgram() override {
        return program_.load();
    }
    void setProgramName(char* name) override {
        set_name(programs_[program_.load()].name, name);
    }
    void getProgramName(char* name) override {
        vst_copy_text(name, programs_[program_.load()].name, name_bytes - 1);
    }
    bool getProgramNameIndexed(VstInt32, VstInt32 index, char* text) override {
        if (index < 0 || index >= program_count) return false;
        vst_copy_text(text, programs_[index].name, name_bytes - 1);
        return true;
    }
    bool copyProgram(VstInt32 destination) override {
        if (destination < 0 || destination >= program_count) return false;
        const program& from = programs_[program_.load()];
        program& to = programs_[destination];
        memcpy(to.name, from.name, sizeof to.name);
        for (int i = 0; i < param_count; ++i) to.values[i] = from.values[i].load();
        return true;
    }

    void setParameter(VstInt32 index, float value) override {
        if (index < 0 || index >= param_count || !std::isfinite(value)) return;
#ifdef QV_FAULT_LOST_AUTOMATION
        if (std::this_thread::get_id() != ui_thread_) {
            std::lock_guard<std::mutex> hold(queue_lock_);
            if (queue_.size() < 64) queue_.push_back({index, value});
            return;
        }
#endif
        programs_[program_.load()].values[index] = std::clamp(value, 0.0f, 1.0f);
    }
    float getParameter(VstInt32 index) override {
        return index >= 0 && index < param_count ? value(index) : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override {
        static const char* const names[param_count] = {"Level", "Detune", "Wave", "Echo"};
        vst_copy_text(text, index >= 0 && index < param_count ? names[index] : "", 31);
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        std::string s;
        const float v = getParameter(index);
        switch (index) {
        case param_level:
            s = v > 0 ? qv::format_c("%.1f", 20.0 * std::log10(v)) : "-inf";
            break;
        case param_detune:
            s = qv::format_c("%+.0f", detune_cents(v));
            break;
        case param_wave:
            s = wave_name(wave_of(v));
            break;
        case param_echo:
            s = v >= 0.5f ? "On" : "Off";
            break;
        }
        vst_copy_text(text, s.c_str(), 31);
    }
    void getParameterLabel(VstInt32 index, char* text) override {
        vst_copy_text(text, index == param_level ? "dB" : index == param_detune ? "cents" : "", 31);
    }

    VstInt32 getChunk(void** data, bool isPreset) override {
        chunk_.clear();
        if (isPreset) {
            put32(preset_magic);
            put32(chunk_version);
            put_program(programs_[program_.load()]);
        } else {
            put32(bank_magic);
            put32(chunk_version);
            put32(program_count);
            put32(static_cast<uint32_t>(program_.load()));
            for (const program& p : programs_) put_program(p);
        }
        *data = chunk_.data();
        return static_cast<VstInt32>(chunk_.size());
    }

    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override {
        const auto* p = static_cast<const uint8_t*>(data);
        const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
#ifdef QV_FAULT_CHUNK_CRASH
        // Trusts the lengths the chunk states: a truncated chunk has records
        // that are not there, and reading one goes through a null pointer.
        const size_t promised = isPreset ? 8 + record_bytes : 16 + program_count * record_bytes;
        if (n == 0) return 0;
        const uint8_t* volatile records = n >= promised ? p : nullptr;
        program scratch[program_count];
        for (int i = 0; i < (isPreset ? 1 : program_count); ++i)
            read_program(records + (isPreset ? 8 : 16) + i * record_bytes, scratch[i]);
#endif
        if (isPreset) {
            if (n != 8 + record_bytes || get32(p) != preset_magic || get32(p + 4) != chunk_version) return 0;
            program loaded;
            if (!read_program(p + 8, loaded)) return 0;
            assign(programs_[program_.load()], loaded);
            return 1;
        }
        if (n != 16 + program_count * record_bytes || get32(p) != bank_magic ||
            get32(p + 4) != chunk_version || get32(p + 8) != program_count || get32(p + 12) >= program_count)
            return 0;
        program loaded[program_count];
        for (int i = 0; i < program_count; ++i)
            if (!read_program(p + 16 + i * record_bytes, loaded[i])) return 0;
        for (int i = 0; i < program_count; ++i) assign(programs_[i], loaded[i]);
        program_.store(static_cast<VstInt32>(get32(p + 12)));
        return 1;
    }

    bool getEffectName(char* name) override {
#ifdef QV_TEST_EFFECT
        vst_copy_text(name, "Test Effect", kVstMaxEffectNameLen - 1);
#else
        vst_copy_text(name, "Test Synth", kVstMaxEffectNameLen - 1);
#endif
        return true;
    }
    bool getVendorString(char* text) override {
        vst_copy_text(text, "Corvalune", kVstMaxVendorStrLen - 1);
        return true;
    }
    bool getProductString(char* text) override {
        vst_copy_text(text, "Host test plug-in", kVstMaxProductStrLen - 1);
        return true;
    }
    VstInt32 getVendorVersion() override {
        return 1;
    }
    VstInt32 canDo(char* text) override {
        for (const char* yes :
             {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
            if (strcmp(text, yes) == 0) return 1;
        return -1;
    }

    VstInt32 processEvents(VstEvents* events) override {
        forget_on_restart();
        // Events of several calls before one block are all kept.
        for (VstInt32 i = 0; i < events->numEvents && pending_count_ < max_events; ++i) {
            const VstEvent* e = events->events[i];
            if (!e || e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            pending_[pending_count_++] = {m->deltaFrames, static_cast<uint8_t>(m->midiData[0]),
                                          static_cast<uint8_t>(m->midiData[1]),
                                          static_cast<uint8_t>(m->midiData[2])};
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override {
#ifdef QV_FAULT_HANG
        // Waits for the rest of a 16-frame packet that never comes (asleep,
        // so that the wait leaves the processor to the rest of the suite).
        std::atomic<VstInt32> waiting{frames % 16};
        while (waiting.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
#ifdef QV_FAULT_ALLOC
        std::vector<float> scratch(static_cast<size_t>(frames));
        float* mix = scratch.data();
#else
        float* mix = outputs[0];
#endif
        forget_on_restart();
#ifdef QV_FAULT_LOST_AUTOMATION
        {
            std::lock_guard<std::mutex> hold(queue_lock_);
            for (const auto& [index, v] : queue_) programs_[program_.load()].values[index] = std::clamp(v, 0.0f, 1.0f);
            queue_.clear();
        }
#endif
        out_count_ = 0;
        const bool echo = value(param_echo) >= 0.5f;
        VstInt32 at = 0;
        for (int i = 0; i <= pending_count_; ++i) {
            VstInt32 until = i < pending_count_ ? std::clamp(pending_[i].delta, at, frames) : frames;
            render(mix, at, until);
            at = until;
            if (i < pending_count_) {
                apply(pending_[i]);
                if (echo) add_echo(pending_[i], until);
            }
        }
        pending_count_ = 0;
#ifdef QV_TEST_EFFECT
#ifndef QV_TEST_EFFECT_GAIN
#define QV_TEST_EFFECT_GAIN 1.0f
#endif
        const float level = value(param_level) * QV_TEST_EFFECT_GAIN;
        for (VstInt32 i = 0; i < frames; ++i) mix[i] += level * 0.5f * (inputs[0][i] + inputs[1][i]);
#else
        (void)inputs;
#endif
#ifdef QV_FAULT_SILENT_FLUSH
        if (muted_.load()) std::fill(mix, mix + frames, 0.0f);
#endif
        for (VstInt32 i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = mix[i];
        if (out_count_ > 0) {
            out_events()->numEvents = out_count_;
            sendVstEventsToHost(out_events());
        }
    }

private:
    static constexpr size_t record_bytes = name_bytes + param_count * sizeof(float);
    static constexpr int max_events = 512;

    struct program {
        char name[name_bytes];
        std::atomic<float> values[param_count];
    };
    struct midi {
        VstInt32 delta;
        uint8_t status, data1, data2;
    };

    static void set_name(char* to, const char* from) {
        memset(to, 0, name_bytes);
        vst_copy_text(to, from, name_bytes - 1);
    }
    static void assign(program& to, const program& from) {
        memcpy(to.name, from.name, sizeof to.name);
        for (int i = 0; i < param_count; ++i) to.values[i] = from.values[i].load();
    }
    static uint32_t get32(const uint8_t* p) {
        uint32_t v;
        memcpy(&v, p, 4);
        return v;
    }
    void put32(uint32_t v) {
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        chunk_.insert(chunk_.end(), b, b + 4);
    }
    void put_program(const program& p) {
        chunk_.insert(chunk_.end(), p.name, p.name + name_bytes);
        for (const auto& v : p.values) {
            float f = v.load();
            const auto* b = reinterpret_cast<const uint8_t*>(&f);
            chunk_.insert(chunk_.end(), b, b + sizeof f);
        }
    }
    // False (and nothing read) for a name without its zero or a value
    // outside 0 to 1.
    static bool read_program(const uint8_t* p, program& to) {
        if (!memchr(p, 0, name_bytes)) return false;
        memcpy(to.name, p, name_bytes);
        for (int i = 0; i < param_count; ++i) {
            float f;
            memcpy(&f, p + name_bytes + i * sizeof f, sizeof f);
            if (!(f >= 0.0f && f <= 1.0f)) return false;
            to.values[i] = f;
        }
        return true;
    }

    float value(int index) const {
        return programs_[program_.load()].values[index].load();
    }
    static double detune_cents(float v) {
        return std::round(v * 200.0 - 100.0);
    }
    static int wave_of(float v) {
        return std::min(2, static_cast<int>(v * 3.0f));
    }
    static const char* wave_name(int w) {
        return w == 0 ? "Sine" : w == 1 ? "Square" : "Saw";
    }

    void apply(const midi& m) {
        const int kind = m.status & 0xF0;
        if (kind == 0x90 && m.data2 > 0 && m.data1 < 128) {
            note_ = m.data1;
            velocity_ = std::min<int>(m.data2, 127);
            gate_ = true;
            phase_ = 0.25; // cosine phase: full level at once
        } else if ((kind == 0x80 || kind == 0x90) && m.data1 == note_) {
            gate_ = false;
        } else if (kind == 0xB0 && (m.data1 == 120 || m.data1 == 123)) {
            gate_ = false;
        }
    }

    void add_echo(const midi& m, VstInt32 frame) {
        const int kind = m.status & 0xF0;
        if ((kind != 0x90 && kind != 0x80) || m.data1 > 115 || out_count_ >= max_events) return;
        VstMidiEvent& e = echo_[out_count_];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
        e.deltaFrames = frame;
        e.midiData[0] = static_cast<char>(m.status);
        e.midiData[1] = static_cast<char>(m.data1 + 12);
        e.midiData[2] = static_cast<char>(m.data2 & 0x7F);
        out_events()->events[out_count_++] = reinterpret_cast<VstEvent*>(&e);
    }

    void forget_on_restart() {
        if (!restart_.exchange(false)) return;
        gate_ = false;
        pending_count_ = 0;
    }

    void render(float* out, VstInt32 from, VstInt32 to) {
        const float level = value(param_level);
        const double cents = detune_cents(value(param_detune));
        const int wave = wave_of(value(param_wave));
        const double step = 440.0 * std::pow(2.0, (note_ - 69) / 12.0 + cents / 1200.0) / rate_.load();
        const float gain = gate_ ? level * velocity_ / 127.0f : 0.0f;
        for (VstInt32 i = from; i < to; ++i) {
            double s = 0;
            if (gate_) {
                s = wave == 0   ? std::sin(2.0 * M_PI * phase_)
                    : wave == 1 ? (phase_ < 0.5 ? 1.0 : -1.0)
                                : 2.0 * phase_ - 1.0;
                phase_ += step;
                phase_ -= std::floor(phase_);
            }
            out[i] = correction_.load(std::memory_order_relaxed) * gain * static_cast<float>(s);
        }
    }

    program programs_[program_count];
    std::atomic<VstInt32> program_{0};
    std::vector<uint8_t> chunk_;
    midi pending_[max_events];
    int pending_count_ = 0;
    VstMidiEvent echo_[max_events];
    // The VstEvents block handed to the host, with room for a block's events.
    alignas(VstEvents) unsigned char out_storage_[vst_events_size(max_events)] = {};
    VstEvents* out_events() {
        return reinterpret_cast<VstEvents*>(out_storage_);
    }
    VstInt32 out_count_ = 0;
    int note_ = 69, velocity_ = 0;
    bool gate_ = false;
    double phase_ = 0;
    std::atomic<float> correction_{1.0f};
    std::atomic<float> rate_{44100.0f};
    std::atomic<bool> restart_{false};
#if defined(QV_FAULT_LOST_AUTOMATION) || defined(QV_FAULT_SILENT_FLUSH)
    const std::thread::id ui_thread_ = std::this_thread::get_id();
#endif
#ifdef QV_FAULT_SILENT_FLUSH
    std::atomic<bool> muted_{false};
#endif
#ifdef QV_FAULT_LOST_AUTOMATION
    std::mutex queue_lock_;
    std::vector<std::pair<VstInt32, float>> queue_;
#endif
};

AEffect* create_test_synth(audioMasterCallback host) {
    if (!host || !host(nullptr, audioMasterVersion, 0, 0, nullptr, 0)) return nullptr;
    return (new test_synth(host))->getAeffect();
}

} // namespace

QV_VST2_ENTRY(create_test_synth)
