// qv_voice_bench [--first-resume] [PLUGIN.so]: the default instrument
// against its yardstick.
// Loads the plug-in as a host does, times its first resume (the process's
// first: tables included), then plays a fixed score of 16 voices through it
// and through the plain reference voice compiled here, block by block in
// turn, and prints the cost per voice-sample of each and their ratio.
// Without an argument it plays the build's corvalune.so; give an older
// build's library to compare. --first-resume stops after the first resume,
// so that a script can take its median over many fresh processes; the page
// faults it prints are most of that time on a machine where each is dear.
//
// Costs are the thread's processor time, not the wall clock, so a busy
// machine that takes the processor away now and then does not count
// against either side; taking the two in turn block by block keeps the
// ratio fair when the machine's speed drifts.

#include "reference_voice.h"

#include "framework/vst2/vst2_abi.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/plugin_instance.h"

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double sample_rate = 44100.0;
constexpr int block = 512;
constexpr int voices = 16;
constexpr int runs = 5;
// Every voice struck, held for 2 s and released, twice: attack, decay,
// sustain and release all take part.
constexpr int64_t strike_every = 110250, held_for = 88200, score_frames = 220500;
constexpr int velocity = 100;

int pitch_of(int voice) {
    return 36 + 2 * voice;
}

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long page_faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where within the block [at, at + n) the voices are struck, and where
// released; -1 for none.
int64_t strike_in(int64_t at, int n) {
    const int64_t into = at % strike_every;
    if (into == 0) return 0;
    return strike_every - into < n ? strike_every - into : -1;
}
int64_t release_in(int64_t at, int n) {
    const int64_t into = at % strike_every;
    return into <= held_for && held_for < into + n ? held_for - into : -1;
}

// The score's note-ons and note-offs within a block, as its events.
class block_events {
public:
    VstEvents* events_for(int64_t at, int n) {
        midi_.clear();
        const int64_t on = strike_in(at, n), off = release_in(at, n);
        for (int v = 0; v < voices; ++v) {
            if (off >= 0) add(0x80, pitch_of(v), 0, off);
            if (on >= 0) add(0x90, pitch_of(v), velocity, on);
        }
        // Sorted by frame, as hosts hand them.
        std::stable_sort(midi_.begin(), midi_.end(), [](const VstMidiEvent& a, const VstMidiEvent& b) {
            return a.deltaFrames < b.deltaFrames;
        });
        if (midi_.empty()) return nullptr;
        storage_.assign(sizeof(VstEvents) + midi_.size() * sizeof(VstEvent*), 0);
        auto* e = reinterpret_cast<VstEvents*>(storage_.data());
        e->numEvents = static_cast<VstInt32>(midi_.size());
        for (size_t i = 0; i < midi_.size(); ++i) e->events[i] = reinterpret_cast<VstEvent*>(&midi_[i]);
        return e;
    }

private:
    void add(int status, int pitch, int vel, int64_t frame) {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
        m.deltaFrames = static_cast<VstInt32>(frame);
        m.midiData[0] = static_cast<char>(status);
        m.midiData[1] = static_cast<char>(pitch);
        m.midiData[2] = static_cast<char>(vel);
        midi_.push_back(m);
    }
    std::vector<VstMidiEvent> midi_;
    std::vector<unsigned char> storage_;
};

struct costs {
    double instrument = 0, reference = 0;
};

// One pass of the score through a freshly resumed effect and a fresh bank
// of reference voices, in turn block by block.
costs play_score(qvhost::plugin_instance& plugin) {
    AEffect* e = plugin.effect();
    std::vector<std::vector<float>> in(static_cast<size_t>(std::max(e->numInputs, 0)),
                                       std::vector<float>(block));
    std::vector<std::vector<float>> out(static_cast<size_t>(std::max(e->numOutputs, 0)),
                                        std::vector<float>(block));
    std::vector<float*> ins, outs;
    for (auto& b : in) ins.push_back(b.data());
    for (auto& b : out) outs.push_back(b.data());
    std::vector<voice_bench::reference_voice> bank(voices, voice_bench::reference_voice(sample_rate));
    std::vector<float> left(block), right(block);
    block_events events;
    costs c;
    double check = 0;

    plugin.resume();
    for (int64_t at = 0; at < score_frames; at += block) {
        const int n = static_cast<int>(std::min<int64_t>(block, score_frames - at));
        VstEvents* ev = events.events_for(at, n);
        plugin.host().set_position(at, true, at == 0);
        double t = thread_seconds();
        if (ev) plugin.dispatch(effProcessEvents, 0, 0, ev);
        e->processReplacing(e, ins.data(), outs.data(), n);
        c.instrument += thread_seconds() - t;

        const bool on = strike_in(at, n) >= 0, off = release_in(at, n) >= 0;
        for (int v = 0; v < voices; ++v) {
            if (off) bank[static_cast<size_t>(v)].note_off();
            if (on) bank[static_cast<size_t>(v)].note_on(pitch_of(v), velocity);
        }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        const unsigned int saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040); // flush to zero, denormals are zero: as the engine runs
        t = thread_seconds();
        for (auto& voice : bank) voice.render(left.data(), right.data(), n);
        c.reference += thread_seconds() - t;
        _mm_setcsr(saved);
        check += left[0] + right[static_cast<size_t>(n - 1)];
    }
    plugin.suspend();
    if (!std::isfinite(check)) std::printf("(the reference voice went out of range)\n");
    return c;
}

double ns_per_voice_sample(double seconds) {
    return seconds * 1e9 / (static_cast<double>(score_frames) * voices);
}

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    const bool first_resume_only = argc > arg && std::string(argv[arg]) == "--first-resume";
    if (first_resume_only) ++arg;
    const std::string plugin_path = argc > arg ? argv[arg] : QV_VOICE_BENCH_PLUGIN;
    try {
        qvhost::host_context host;
        qvhost::plugin_instance plugin(plugin_path, host);
        plugin.open();
        plugin.set_sample_rate(sample_rate);
        plugin.set_block_size(block);
        const long faults = page_faults();
        const double t = wall_seconds(), cpu = thread_seconds();
        plugin.resume();
        const double first_resume = wall_seconds() - t, first_resume_cpu = thread_seconds() - cpu;
        const long first_resume_faults = page_faults() - faults;
        plugin.suspend();
        if (first_resume_only) {
            std::printf("first resume %.3f ms (processor time %.3f ms, %ld page faults)\n",
                        first_resume * 1e3, first_resume_cpu * 1e3, first_resume_faults);
            return 0;
        }

        costs best;
        for (int run = 0; run < runs; ++run) {
            const costs c = play_score(plugin);
            if (run == 0 || c.instrument < best.instrument) best.instrument = c.instrument;
            if (run == 0 || c.reference < best.reference) best.reference = c.reference;
        }
        std::printf("voice benchmark: %s\n%d voices, %.0f Hz, blocks of %d, %.1f s score, fastest of %d\n",
                    plugin_path.c_str(), voices, sample_rate, block,
                    static_cast<double>(score_frames) / sample_rate, runs);
        std::printf("first resume           %8.2f ms (processor time %.2f ms, %ld page faults)\n",
                    first_resume * 1e3, first_resume_cpu * 1e3, first_resume_faults);
        std::printf("default instrument     %8.2f ns per voice-sample\n",
                    ns_per_voice_sample(best.instrument));
        std::printf("plain reference voice  %8.2f ns per voice-sample\n",
                    ns_per_voice_sample(best.reference));
        std::printf("ratio                  %8.2f\n", best.instrument / best.reference);
        return 0;
    } catch (const qvhost::host_error& e) {
        std::fprintf(stderr, "qv_voice_bench: %s\n", e.what());
        return 1;
    }
}
