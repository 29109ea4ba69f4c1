// Check 9: the host's threads at once, as DAWs call: an audio thread that
// never stops calling (events, audio, now and then a parameter), a UI
// thread that suspends, resumes, changes the set-up, sets parameters and
// programs and makes idle calls, and an automation thread that sets and
// reads parameters and programs, all at random for a fixed time. Then, with
// the threads quiet, what the host set last from another thread must be
// what the effect answers: after a program change, after a burst, between
// resume and the first block, and while suspended.

#include "framework/number_text.h"
#include "tools/qvhost/validate_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace qvhost {

namespace {

using steady = std::chrono::steady_clock;

// Block sizes of whole 16-frame packets and rates up to 96 kHz: the other
// checks sweep the odd ones.
constexpr VstInt32 probe_blocks[] = {64, 128, 256, 512, 1024};
constexpr double probe_rates[] = {44100, 48000, 96000};
// The audio thread's buffers have this length, so it must be no less than the largest entry of
// probe_blocks.
constexpr VstInt32 max_probe_frames = 1024;

// What the three threads share besides the effect itself. Every member is atomic, so no lock can
// hold up one thread behind another and hide a clash inside the effect.
struct shared_state {
    std::atomic<bool> stop{false};
    std::atomic<VstInt32> frames{512}; // what the audio thread may ask for
    std::atomic<int64_t> blocks{0}, automation_calls{0}, not_finite{0}, bad_reads{0};
    std::atomic<float> bad_value{0.0f};
};

// The remainder runs from 0 to 1000000 inclusive, so both ends, 0.0 and 1.0, can come up; 250000
// gives 0.25.
float unit(std::minstd_rand& r) {
    return static_cast<float>(r() % 1000001u) / 1000000.0f;
}

void note_bad_read(shared_state& st, float v) {
    if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) return;
    // fetch_add returns the count before adding, so only the first bad read gets 0 and stores its
    // value, even when two threads arrive together.
    if (st.bad_reads.fetch_add(1) == 0) st.bad_value.store(v);
}

// Calls the effect's function pointers directly. Its generator is its own, since sharing one
// between threads would be a data race.
void audio_thread(AEffect* e, shared_state& st, uint32_t seed) {
    std::minstd_rand r(seed);
    const size_t ins = static_cast<size_t>(std::clamp(e->numInputs, 0, 64));
    const size_t outs = static_cast<size_t>(std::clamp(e->numOutputs, 0, 64));
    std::vector<std::vector<float>> in(ins, std::vector<float>(max_probe_frames, 0.0f));
    std::vector<std::vector<float>> out(outs, std::vector<float>(max_probe_frames, 0.0f));
    // The buffers are not resized after this, so the pointers taken here stay good for the whole
    // run.
    std::vector<float*> in_ptrs, out_ptrs;
    for (auto& b : in) in_ptrs.push_back(b.data());
    for (auto& b : out) out_ptrs.push_back(b.data());
    constexpr int max_events = 8;
    // Events and list live outside the loop because the list holds pointers to the events, and the
    // effect may read them until the audio call that follows has returned.
    VstMidiEvent events[max_events];
    std::vector<uint8_t> list_bytes(vst_events_size(max_events));
    auto* list = reinterpret_cast<VstEvents*>(list_bytes.data());
    // The flag alone is not enough: the pointer is tested too, and process is the fallback.
    const bool replacing = (e->flags & effFlagsCanReplacing) && e->processReplacing;
    // The key sounding on each channel, 0 for none. Keys are drawn from 36 to 95, so 0 cannot be
    // mistaken for one.
    uint8_t held[16] = {};

    while (!st.stop.load(std::memory_order_relaxed)) {
        // Read once per turn, so the event offsets and the audio call use the same length. It is
        // rounded down to whole packets, 500 to 496, and is at least 16, which also keeps the
        // remainder below from dividing by zero.
        const VstInt32 frames = std::max<VstInt32>(16, st.frames.load() / 16 * 16);
        const int n = static_cast<int>(r() % (max_events + 1));
        for (int i = 0; i < n; ++i) {
            VstMidiEvent& m = events[i];
            m = VstMidiEvent{};
            m.type = kVstMidiType;
            // By the VST 2 convention the size leaves out the type and byteSize fields themselves.
            m.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
            m.deltaFrames = static_cast<VstInt32>(r() % static_cast<uint32_t>(frames));
            const uint8_t ch = static_cast<uint8_t>(r() % 16);
            const uint8_t key = static_cast<uint8_t>(36 + r() % 60);
            // A channel with a held note gets its note off before anything else, so it never holds
            // more than one note. The velocity stays 0 from the clearing above.
            if (held[ch]) {
                m.midiData[0] = static_cast<char>(0x80 | ch);
                m.midiData[1] = static_cast<char>(held[ch]);
                held[ch] = 0;
            } else if (r() % 4 == 0) {
                // Controllers stop at 119, because 120 to 127 are MIDI's channel mode messages,
                // such as all notes off.
                m.midiData[0] = static_cast<char>(0xB0 | ch);
                m.midiData[1] = static_cast<char>(r() % 120);
                m.midiData[2] = static_cast<char>(r() % 128);
            } else {
                // The velocity starts at 1, since a note on with velocity 0 means note off.
                m.midiData[0] = static_cast<char>(0x90 | ch);
                m.midiData[1] = static_cast<char>(key);
                m.midiData[2] = static_cast<char>(1 + r() % 127);
                held[ch] = key;
            }
            list->events[i] = reinterpret_cast<VstEvent*>(&m);
        }
        list->numEvents = n;
        list->reserved = 0;
        // Sent before the audio call because the offsets count from the start of the block that
        // comes next.
        if (n > 0) e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
        if (e->numParams > 0 && r() % 8 == 0)
            e->setParameter(e, static_cast<VstInt32>(r() % static_cast<uint32_t>(e->numParams)), unit(r));
        if (replacing)
            e->processReplacing(e, in_ptrs.data(), out_ptrs.data(), frames);
        else
            e->process(e, in_ptrs.data(), out_ptrs.data(), frames);
        // Counted per sample and channel, so one bad block of 512 frames in two channels adds
        // 1024.
        int64_t bad = 0;
        for (auto& b : out)
            for (VstInt32 i = 0; i < frames; ++i) bad += std::isfinite(b[static_cast<size_t>(i)]) ? 0 : 1;
        if (bad) st.not_finite.fetch_add(bad);
        st.blocks.fetch_add(1, std::memory_order_relaxed);
        if (r() % 4 == 0) std::this_thread::yield();
    }
}

// About 45 of 100 turns set one value, 5 send a burst, 15 change the program, 25 read a value and
// 10 ask for the program. A turn that cannot apply falls to a later branch: without parameters, 20
// becomes a program change if there are several programs, otherwise a program query.
void automation_thread(AEffect* e, shared_state& st, uint32_t seed) {
    std::minstd_rand r(seed);
    const VstInt32 params = e->numParams, programs = e->numPrograms;
    while (!st.stop.load(std::memory_order_relaxed)) {
        const uint32_t op = r() % 100;
        // The test for zero comes first because a remainder by zero is undefined.
        const VstInt32 i = params > 0 ? static_cast<VstInt32>(r() % static_cast<uint32_t>(params)) : 0;
        if (op < 45 && params > 0) {
            e->setParameter(e, i, unit(r));
        } else if (op < 50 && params > 0) {
            // A burst, as a host that catches up on an automation lane.
            for (int k = 0; k < 50; ++k) e->setParameter(e, i, unit(r));
        } else if (op < 65 && programs > 1) {
            e->dispatcher(e, effSetProgram, 0, static_cast<VstIntPtr>(r() % static_cast<uint32_t>(programs)),
                          nullptr, 0.0f);
        } else if (op < 90 && params > 0) {
            note_bad_read(st, e->getParameter(e, i));
        } else {
            e->dispatcher(e, effGetProgram, 0, 0, nullptr, 0.0f);
        }
        // Counts turns, so a burst of 50 values adds one.
        st.automation_calls.fetch_add(1, std::memory_order_relaxed);
        if (r() % 4 == 0) std::this_thread::yield();
    }
}

// The UI thread's side: set-up changes go through suspend and resume, as
// hosts make them.
class ui_side {
public:
    ui_side(plugin_instance& p, shared_state& st, uint32_t seed) : p_(p), st_(st), r_(seed) {}

    void set_up(double rate, VstInt32 block) {
        suspend();
        // The limit is lowered before the effect hears of a smaller block and raised only after it
        // has resumed with a larger one. From 1024 to 128 the limit drops first; from 128 to 1024
        // it stays at 128 until the end.
        st_.frames.store(std::min(st_.frames.load(), block));
        p_.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        p_.dispatch(effSetBlockSize, 0, block);
        resume();
        st_.frames.store(block);
    }
    // effMainsChanged with value 0 suspends and with 1 resumes.
    void suspend() { p_.dispatch(effMainsChanged, 0, 0); }
    void resume() {
        p_.dispatch(effMainsChanged, 0, 1);
        // The resume inside set_up is counted as well, so set-up changes help to reach
        // min_resumes.
        ++resumes;
    }

    // One random UI action. A suspend is not paired with a resume: the effect stays suspended,
    // with audio calls still coming, until a later step resumes it or changes the set-up.
    void step() {
        AEffect* e = p_.effect();
        const VstInt32 params = e->numParams, programs = e->numPrograms;
        const VstInt32 i = params > 0 ? static_cast<VstInt32>(r_() % static_cast<uint32_t>(params)) : 0;
        const uint32_t op = r_() % 100;
        if (op < 8) {
            suspend();
        } else if (op < 18) {
            resume(); // also while resumed: hosts do
        } else if (op < 22) {
            set_up(probe_rates[r_() % std::size(probe_rates)], probe_blocks[r_() % std::size(probe_blocks)]);
        } else if (op < 45 && params > 0) {
            p_.set_parameter(i, unit(r_));
        } else if (op < 52 && programs > 1) {
            p_.set_program(static_cast<VstInt32>(r_() % static_cast<uint32_t>(programs)));
        } else if (op < 72) {
            p_.idle();
        } else if (op < 82 && params > 0) {
            // The texts are thrown away: what matters is that they are asked for while other
            // threads change the parameter.
            p_.parameter_display(i);
            p_.parameter_name(i);
            note_bad_read(st_, p_.parameter(i));
        } else if (op < 86 && (e->flags & effFlagsProgramChunks)) {
            p_.get_chunk(r_() % 2 == 0);
        } else if (op < 90 && programs > 0) {
            p_.program_name(static_cast<VstInt32>(r_() % static_cast<uint32_t>(programs)));
        }
        // Counts steps, also those in which no branch applied, such as a draw of 95.
        ++calls;
        if (r_() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(r_() % 300));
    }

    // Plain integers will do, since only the thread that calls step reads or writes them.
    int64_t calls = 0, resumes = 0;

private:
    plugin_instance& p_;
    shared_state& st_;
    std::minstd_rand r_;
};

bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-6f;
}

// Sets a value from a thread of its own, as an automation thread would.
template <class F> void from_another_thread(F f) {
    // The join makes the call finish before the next step, so what is tested is a value coming
    // from a different thread, not two calls at once.
    std::thread(f).join();
}

// Each test learns what the effect answers for a value, moves the parameter away, sets the value
// again from another thread, runs blocks and compares. Apart from those short threads everything
// runs on the caller's thread, so no audio call overlaps a set.
class last_word_check {
public:
    last_word_check(check_context& cx, plugin_instance& p) : cx_(cx), p_(p), driver_(p) {}

    void run() {
        AEffect* e = p_.effect();
        if (e->numParams <= 0) {
            cx_.report.note("the effect has no parameters: only the threads were checked");
            return;
        }
        restart();
        // At most four rounds, and none once the report holds a failure. The parameter is drawn
        // anew each time, so one may come up twice.
        const int rounds = std::min<VstInt32>(e->numParams, 4);
        for (int k = 0; k < rounds && cx_.report.failures() == 0; ++k) {
            const VstInt32 i = cx_.random(0, e->numParams - 1);
            after_a_program(i);
            after_a_burst(i);
            across_resume(i, false);
            across_resume(i, true);
            cx_.report.progress();
        }
    }

private:
    void blocks(int n = 3) {
        for (int b = 0; b < n; ++b) judge(cx_, driver_.process(512), "after the threads");
    }
    // Sets the rate and block size while suspended. The 512 must match the length that blocks asks
    // for.
    void restart() {
        p_.dispatch(effMainsChanged, 0, 0);
        p_.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        p_.dispatch(effSetBlockSize, 0, 512);
        p_.dispatch(effMainsChanged, 0, 1);
        blocks();
    }
    // What the effect answers for v when the UI thread sets it, quietly:
    // an effect may keep values to steps of its own.
    float answer_for(VstInt32 i, float v) {
        p_.set_parameter(i, v);
        // One block runs between setting and reading, for effects that take up new values only
        // when they process audio.
        blocks(1);
        return p_.parameter(i);
    }
    // Moves by 0.4 towards the other half, so the result stays within 0 to 1 and well away from v:
    // 0.3 gives 0.7, 0.8 gives 0.4.
    float other_than(float v) { return v < 0.5f ? v + 0.4f : v - 0.4f; }
    void expect(VstInt32 i, float want, const std::string& when) {
        const float got = p_.parameter(i);
        if (!near(got, want))
            cx_.report.fail(qv::format_c("parameter %d reads %.7g, not %.7g, ", i, got, want) + when);
    }

    void after_a_program(VstInt32 i) {
        cx_.report.stage(qv::format_c("a program, then parameter %d, from another thread", i));
        const float v = cx_.random_unit();
        const float want = answer_for(i, v);
        // Without this the parameter would already read as wanted, and a lost set from the other
        // thread would go unseen.
        answer_for(i, other_than(v));
        const VstInt32 programs = p_.effect()->numPrograms;
        // -1 stands for an effect with no second program to change to; the program steps below are
        // then left out.
        const VstInt32 program = programs > 1 ? cx_.random(0, programs - 1) : -1;
        from_another_thread([&] {
            // The order is the test: the program brings its own values, and the parameter set
            // after it must win.
            if (program >= 0) p_.set_program(program);
            p_.set_parameter(i, v);
        });
        blocks();
        expect(i, want, "after a program change and then its value from another thread");
        if (program >= 0 && p_.program() != program)
            cx_.report.fail(qv::format_c("the current program reads %d, not the %d set from another thread",
                                         p_.program(), program));
    }

    void after_a_burst(VstInt32 i) {
        cx_.report.stage(qv::format_c("300 values of parameter %d between two blocks", i));
        const float last = cx_.random_unit();
        const float want = answer_for(i, last);
        answer_for(i, other_than(last));
        // 299 random values and then the one that counts make 300. No block runs between them, so
        // an effect that queues changes must still end on the last.
        std::vector<float> burst(299);
        for (float& x : burst) x = cx_.random_unit();
        from_another_thread([&] {
            for (float x : burst) p_.set_parameter(i, x);
            p_.set_parameter(i, last);
        });
        blocks();
        expect(i, want, "after 300 values from another thread between two blocks");
    }

    void across_resume(VstInt32 i, bool while_suspended) {
        cx_.report.stage(qv::format_c(while_suspended ? "parameter %d set while suspended"
                                                      : "parameter %d set between resume and the first block",
                                      i));
        const float v = cx_.random_unit();
        const float want = answer_for(i, v);
        answer_for(i, other_than(v));
        p_.dispatch(effMainsChanged, 0, 0);
        // Exactly one of the two resumes runs. Either the effect resumes first and the value
        // arrives before its first block, or the value arrives while suspended and must survive
        // the resume.
        if (!while_suspended) p_.dispatch(effMainsChanged, 0, 1);
        from_another_thread([&] { p_.set_parameter(i, v); });
        if (while_suspended) p_.dispatch(effMainsChanged, 0, 1);
        blocks();
        expect(i, want,
               while_suspended ? "when it was set from another thread while suspended"
                               : "when it was set from another thread between resume and the first block");
    }

    check_context& cx_;
    plugin_instance& p_;
    block_driver driver_;
};

} // namespace

// The calling thread plays the UI thread, and two more are started for audio and automation. The
// effect must be open on entry; on return both threads have ended and it is resumed at 44100 Hz
// with blocks of 512.
thread_probe_result run_thread_probe(plugin_instance& p, const thread_probe_settings& s) {
    shared_state st;
    ui_side ui(p, st, s.seed);
    // Comes before the threads start, so the first audio call finds an effect that is set up and
    // resumed.
    ui.set_up(44100, 512);
    AEffect* e = p.effect();
    // Each thread gets a seed of its own: 5 gives 5 for the UI, 16 for audio and 37 for
    // automation. Unsigned overflow simply wraps.
    std::thread audio(audio_thread, e, std::ref(st), s.seed * 3u + 1u);
    std::thread automation(automation_thread, e, std::ref(st), s.seed * 7u + 2u);
    const auto end = steady::now() + std::chrono::duration_cast<steady::duration>(
                                         std::chrono::duration<double>(std::max(s.seconds, 0.0)));
    auto beat = steady::now();
    // On a slow machine the time can run out before much has happened, so the loop goes on until
    // the minimum counts are reached too.
    const auto enough = [&] {
        return st.blocks.load() >= s.min_blocks && ui.resumes >= s.min_resumes &&
               st.automation_calls.load() >= s.min_automation_calls;
    };
    while (steady::now() < end || !enough()) {
        ui.step();
        // At most about ten times a second, and from the calling thread, so the callback needs no
        // locking against the other two.
        if (s.on_progress && steady::now() - beat > std::chrono::milliseconds(100)) {
            beat = steady::now();
            s.on_progress();
        }
    }
    // Both threads are joined before the effect is set up again and the totals are read, so the
    // counts are final.
    st.stop.store(true);
    audio.join();
    automation.join();
    ui.set_up(44100, 512);
    p.idle();

    thread_probe_result r;
    r.blocks = st.blocks.load();
    r.ui_calls = ui.calls;
    r.automation_calls = st.automation_calls.load();
    // Includes the resumes of the two set_up calls around the loop.
    r.resumes = ui.resumes;
    r.not_finite = st.not_finite.load();
    r.bad_reads = st.bad_reads.load();
    r.bad_value = st.bad_value.load();
    return r;
}

void check_threads(check_context& cx) {
    loaded_effect fx(cx.settings.library);
    fx.open();
    plugin_instance& p = fx.plugin;
    thread_probe_settings s;
    // A quick run takes half a second; otherwise the time grows with the level, so level 5 gives
    // 1.5 seconds.
    s.seconds = cx.settings.quick ? 0.5 : 0.3 * cx.settings.level;
    // The seed fixes what each thread draws, not how their calls interleave.
    s.seed = static_cast<uint32_t>(cx.random(1, 1 << 30));
    s.on_progress = [&] { cx.report.progress(); };
    cx.report.stage("audio, UI and automation threads at once, across suspend and resume");
    const thread_probe_result r = run_thread_probe(p, s);
    if (r.not_finite > 0)
        cx.report.fail(qv::format_c("output not finite while the threads ran: %lld samples",
                                    static_cast<long long>(r.not_finite)));
    if (r.bad_reads > 0)
        cx.report.fail(qv::format_c("getParameter answered %g while the threads ran (%lld answers outside 0 "
                                    "to 1)",
                                    r.bad_value, static_cast<long long>(r.bad_reads)));
    cx.report.note(qv::format_c("%.1f s: %lld audio calls, %lld UI calls with %lld resumes, %lld automation calls",
                                s.seconds, static_cast<long long>(r.blocks), static_cast<long long>(r.ui_calls),
                                static_cast<long long>(r.resumes), static_cast<long long>(r.automation_calls)));
    // Must come after the probe has joined its threads, since the comparisons hold only while
    // nobody else sets values.
    last_word_check(cx, p).run();
    p.dispatch(effMainsChanged, 0, 0);
}

} // namespace qvhost
