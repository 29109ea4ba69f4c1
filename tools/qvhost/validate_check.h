#pragma once
// The validator's checks and what they share. Each check runs in a process
// of its own (cmd_validate.cpp starts it), drives one library the way
// demanding hosts do and tells its findings to a check_report. The calling
// thread is the UI thread; audio calls run on a block_driver's audio thread.

#include "tools/qvhost/audio_worker.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/validate_report.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvhost {

struct validate_settings {
    std::string library;
    uint32_t seed = 1;
    int level = 5;      // 1 to 10: how much random work each check does
    bool quick = false; // fewer sample rates and block sizes
    // Added to audio_allocation_allow_list() for this run.
    std::vector<std::string> allowed_allocations;
};

class check_context {
public:
    check_context(const validate_settings& settings, check_report& report, int check_number);
    ~check_context(); // reports the subnormal output seen, as one warning

    const validate_settings& settings;
    check_report& report;

    // Random numbers of this check's sequence (seeded from the seed and
    // the check), drawn on the UI thread only.
    int random(int lo, int hi); // lo to hi inclusive
    float random_unit();        // 0 to 1

    // Scales a count of random work by the level (level 5 gives n).
    int scaled(int n) const;

    // Counts subnormal output for the warning at the end.
    void saw_subnormal(int64_t count, const std::string& where);

private:
    int64_t subnormal_ = 0;
    std::string first_subnormal_;
};

// An effect with its host context, loaded from a library.
struct loaded_effect {
    explicit loaded_effect(const std::string& path, const char* entry = nullptr)
        : plugin(path, host, entry) {}
    host_context host;
    plugin_instance plugin;
    // effOpen, rate and block size (the host context follows), no resume.
    void open(double rate = 44100.0, VstInt32 block = 512);
};

// Sample rates and block sizes of the processing sweeps.
const std::vector<double>& sweep_rates(bool quick);
const std::vector<VstInt32>& sweep_blocks(bool quick);
std::string rate_text(double rate);

// Runs audio calls on an audio thread of its own, with input noise, MIDI
// from several processEvents calls and output buffers prefilled with a
// marker, so that frames the effect leaves unwritten are seen.
class block_driver {
public:
    static constexpr VstInt32 max_frames = 8192;
    static constexpr int max_events = 1024;

    explicit block_driver(plugin_instance& plugin);

    // UI thread: MIDI for the next block. queue_events closes one
    // processEvents call of what was added since the last one.
    void add_midi(VstInt32 delta, uint8_t status, uint8_t data1, uint8_t data2);
    void queue_events();

    // A parameter change made on the audio thread before a sub-block.
    struct automation_step {
        VstInt32 frames; // the sub-block that follows the change
        VstInt32 index;
        float value;
    };

    struct result {
        int64_t unwritten = 0, not_finite = 0, subnormal = 0;
        int channel = -1;
        VstInt32 frame = -1;
        float value = 0;
        float peak = 0; // of the written, finite samples
    };
    // One host block: the queued processEvents calls, then processReplacing
    // (process when the effect cannot replace), split into the plan's
    // sub-blocks with their changes when a plan is given. With
    // track_allocations the audio thread's calls are armed for the
    // allocation tracker (alloc_tracker.h).
    result process(VstInt32 frames, const std::vector<automation_step>* plan = nullptr);
    // Starts a block and returns at once, so the UI thread can work while
    // it runs; finish() waits and scans the outputs.
    void start(VstInt32 frames, const std::vector<automation_step>* plan = nullptr);
    bool running();
    result finish();
    // A host call made on the audio thread between two blocks, as a host's
    // flush suspends and resumes the effect there; returns when it is done.
    void call_on_audio_thread(const std::function<void()>& call);

    bool track_allocations = false;
    int64_t blocks_done() const { return blocks_; }

private:
    void audio_job();
    void poison_events();
    plugin_instance& plugin_;
    AEffect* effect_;
    bool replacing_;
    std::vector<std::vector<float>> in_, out_;
    std::vector<float*> in_ptrs_, out_ptrs_, in_sub_, out_sub_;
    std::vector<float> noise_;
    size_t noise_at_ = 0;
    std::vector<VstMidiEvent> events_;
    size_t event_count_ = 0, queued_from_ = 0;
    std::vector<std::vector<uint8_t>> blocks_storage_;
    size_t blocks_queued_ = 0;
    VstInt32 frames_ = 0;
    int64_t position_ = 0;
    const std::vector<automation_step>* plan_ = nullptr;
    int64_t blocks_ = 0;
    std::function<void()> job_;
    audio_worker worker_;
};

// Reports a block's result as failures (unwritten or non-finite output)
// and subnormal counts; answers whether the block was clean.
bool judge(check_context& cx, const block_driver::result& r, const std::string& where);

// Ten blocks with a random note on a random channel and its note-off.
bool play_note_blocks(check_context& cx, block_driver& driver, VstInt32 frames, const std::string& where,
                      int blocks = 10);

// The checks, in the order they run.
struct validate_check {
    const char* name;
    const char* title;
    void (*run)(check_context& cx);
};
const std::vector<validate_check>& validate_checks();

void check_loading(check_context& cx);
void check_info(check_context& cx);
void check_processing(check_context& cx);
void check_automation(check_context& cx);
void check_state(check_context& cx);
void check_habits(check_context& cx);
void check_lifecycle(check_context& cx);
void check_allocation(check_context& cx);
void check_threads(check_context& cx);
void check_editor(check_context& cx);

// The threads check's probe (validate_check_threads.cpp), also run by the
// tests for longer: audio, UI and automation threads calling the effect at
// random for a while. The calling thread is the UI thread; the effect is
// open, and left resumed at 44.1 kHz with blocks of 512.
struct thread_probe_settings {
    double seconds = 1.0;
    uint32_t seed = 1;
    std::function<void()> on_progress; // UI thread, about ten times a second
    // After the time, the probe goes on until the threads have made at
    // least this much (a loaded machine makes fewer calls per second).
    int64_t min_blocks = 0, min_resumes = 0, min_automation_calls = 0;
};
struct thread_probe_result {
    int64_t blocks = 0, ui_calls = 0, automation_calls = 0, resumes = 0;
    int64_t not_finite = 0; // output samples
    int64_t bad_reads = 0;  // getParameter answers outside 0 to 1
    float bad_value = 0.0f;
};
thread_probe_result run_thread_probe(plugin_instance& plugin, const thread_probe_settings& settings);

// Symbol substrings of audio-thread allocations that are reported as
// warnings instead of failures (validate_allow_list.cpp).
const std::vector<std::string>& audio_allocation_allow_list();

} // namespace qvhost
