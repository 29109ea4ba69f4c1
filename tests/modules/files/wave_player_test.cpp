// "Wave Player" end to end in a small engine: files made by the tests,
// played through the kernel, looped, refused, and streamed by the file
// worker when the whole-load limit is lowered.

#include "tests/modules/module_rig_fixture.h"
#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "engine/file_worker.h"
#include "modules/files/ug_wave_in.h"
#include "tests/engine/held_file_fixture.h"
#include "tests/modules/midi/voice_fixture.h"
#include "wave_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// Frame n of a ramp file holds n / 65536, so the output (at half level)
// tells which frame played.
std::vector<float> ramp(int frames) {
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i) / 65536.0f;
    return v;
}
// Undoes ramp() and the player's half level: frame 1001 is stored as 1001 / 65536, comes out as
// 1001 / 131072, and scaling by 131072 gives 1001 again. Rounding absorbs small interpolation
// errors. Silence maps to 0, the same as frame 0, so a test that must tell them apart checks the
// stop state or picks a later frame.
int frame_of(float out) {
    return static_cast<int>(std::lround(out * 2.0f * 65536.0f));
}

// One player with its file, gate, pitch and two captured outputs. The constructor does not start
// the engine, so a test can still change the file name, the host, the file factory or the worker's
// delay before rig.start(). The folder is declared before the rig and is therefore destroyed after
// it, so the file's directory is still there while the modules are torn down.
struct player_rig {
    explicit player_rig(const wave_layout& layout, float gate = 1.0f, uint64_t whole_limit = 16u << 20)
        : folder("wave_player") {
        write_bytes(folder.path + "/take.wav", wave_bytes(layout));
        rig.app.folder = folder.path;
        player = &rig.add(new ug_wave_player);
        // Has to be set before the engine starts and the file is opened. The default of 16 << 20
        // lies above every file made here; tests that want streaming pass 4096.
        player->use_whole_load_limit(whole_limit);
        rig.set_value_text(*player, ug_wave_in::pn_file_name, "take");
        gate_source = &rig.constant(gate, *player, ug_wave_in::pn_gate);
        // A pitch input of 0.5 is the neutral setting: a 44100 Hz file then advances one frame per
        // sample, which lets the tests equate sample positions with frame numbers.
        rig.constant(0.5f, *player, ug_wave_in::pn_pitch_shift);
        left = &rig.capture(*player, ug_wave_in::pn_left_out);
        right = &rig.capture(*player, ug_wave_in::pn_right_out);
    }
    // Taking the messages empties the queue, so a second call gives only what was posted since the
    // first. Tests use that to check one phase at a time.
    std::vector<CString> messages() {
        std::vector<CString> texts;
        for (auto& m : rig.app.take_messages()) texts.push_back(m.text);
        return texts;
    }
    temp_folder folder;
    module_rig rig;
    ug_wave_player* player = nullptr;
    rig_source* gate_source = nullptr;
    rig_capture* left = nullptr;
    rig_capture* right = nullptr;
};

// The check for an empty list keeps a capture that never received a state from counting as
// stopped, whatever last_state() gives for it.
bool stopped(const rig_capture& c) {
    return c.last_state() == ST_STOP && !c.states.empty();
}

} // namespace

TEST(WavePlayer, SampleFormatsReachTheOutputsAtHalfLevel) {
    struct row {
        const char* what;
        wave_layout layout;
        std::vector<float> left, right; // per 64-frame run
    };
    // Repeats each frame 64 times, so that a value holds long enough to be sampled away from its
    // edges. frame_bytes covers all channels, 4 for 16-bit stereo; a trailing part of a frame
    // would be dropped by the loop condition.
    auto runs = [](std::vector<uint8_t> one_frame_each, size_t frame_bytes) {
        std::vector<uint8_t> d;
        for (size_t f = 0; f + frame_bytes <= one_frame_each.size(); f += frame_bytes)
            for (int i = 0; i < 64; ++i) d.insert(d.end(), one_frame_each.begin() + f, one_frame_each.begin() + f + frame_bytes);
        return d;
    };
    // Eight-bit data is centred on 128, so 255 is expected as 127 / 512 and 0 as -128 / 512 =
    // -0.25. Sixteen-bit data is divided by 65536: 16384 gives 0.25 and -8192 gives -0.125. An
    // empty right list marks a mono file, whose one channel has to appear on both outputs.
    const std::vector<row> rows = {
        {"8-bit", make_wave(1, 1, 8, runs({128, 255, 0}, 1)), {0.0f, 127.0f / 512, -0.25f}, {}},
        {"16-bit", make_wave(1, 1, 16, runs(pcm16({32767, -32768}), 2)), {32767.0f / 65536, -0.5f}, {}},
        {"float", make_wave(3, 1, 32, runs(float32({1.0f, -0.25f}), 4)), {0.5f, -0.125f}, {}},
        {"stereo", make_wave(1, 2, 16, runs(pcm16({16384, -8192}), 4)), {0.25f}, {-0.125f}},
    };
    for (const row& r : rows) {
        player_rig p(r.layout);
        p.rig.start();
        p.rig.run(8192); // the buffer plays out to its refill mark, then stops
        for (size_t k = 0; k < r.left.size(); ++k) {
            // The middle of run k, for example sample 96 for run 1, is 32 frames from both
            // neighbours, so neither interpolation nor a lead of a frame can mix in another value.
            const size_t mid = 64 * k + 32;
            EXPECT_NEAR(p.left->samples[mid], r.left[k], 1e-6) << r.what << " run " << k;
            const float right = r.right.empty() ? r.left[k] : r.right[k];
            EXPECT_NEAR(p.right->samples[mid], right, 1e-6) << r.what << " run " << k;
        }
        EXPECT_TRUE(stopped(*p.left)) << r.what;
        EXPECT_TRUE(p.messages().empty()) << r.what;
    }
}

TEST(WavePlayer, PitchShiftSetsTheIncrementAtOneVoltPerOctave) {
    // The content does not matter here, only the rate in the header, which enters the increment
    // together with the pitch.
    wave_layout layout = make_wave(1, 1, 16, pcm16(std::vector<int16_t>(100, 0)));
    player_rig p(layout);
    p.rig.start();
    // An increment of 1 << 24 means one whole frame per sample, so the low 24 bits hold the
    // fraction of a frame.
    EXPECT_EQ(p.player->pitch_to_increment(0.5f), 1u << 24);
    // 6 V and 4 V as floats: an octave within their rounding.
    EXPECT_NEAR(p.player->pitch_to_increment(0.6f), 1u << 25, 64);
    EXPECT_NEAR(p.player->pitch_to_increment(0.4f), 1u << 23, 16);
    // 2.0 stands for 20 V, fifteen octaves above the neutral 5 V. The increment would be 2 to the
    // power 39, beyond 32 bits, and the result is 0 instead of a wrapped value.
    EXPECT_EQ(p.player->pitch_to_increment(2.0f), 0u); // does not fit
    // A file at half the engine's rate has to move half a frame per sample to keep its pitch,
    // hence 1 << 23 at the neutral setting.
    layout.rate = 22050;
    player_rig half(layout);
    half.rig.start();
    EXPECT_EQ(half.player->pitch_to_increment(0.5f), 1u << 23);
}

TEST(WavePlayer, LoopsPlayWhileTheGateIsHighAndBadOnesAreIgnored) {
    const int frames = 6000;
    struct row {
        const char* what;
        uint32_t start, end;
        bool loops;
    };
    const row rows[] = {
        {"valid", 1000, 3000, true},
        {"start after end", 3000, 1000, false},
        {"start at end", 2000, 2000, false},
        {"end past the data", 1000, 9000, false},
    };
    for (const row& r : rows) {
        // Each row has the same 6000 frames, so only the loop points decide the outcome. An
        // ignored loop lets the file run out after about 6000 samples, long before the 20000 that
        // are rendered.
        const wave_layout layout = looped(make_wave(3, 1, 32, float32(ramp(frames))), r.start, r.end);
        player_rig p(layout);
        p.rig.start();
        p.rig.run(20000);
        // The gate stays high for the whole run, so a player that has not stopped by now must be
        // looping.
        EXPECT_EQ(stopped(*p.left), !r.loops) << r.what;
        if (r.loops) {
            // Every frame played lies in the file; after the first pass only
            // the loop's frames come back.
            for (int t = 12000; t < 20000; t += 97) {
                const int f = frame_of(p.left->samples[static_cast<size_t>(t)]);
                // The first pass reaches frame 3000 near sample 3000 and each further pass takes
                // 2000 samples, so by sample 12000 several jumps have happened. The step of 97
                // shares no factor with 2000, so the checks fall on different places in the loop.
                // The margin of 8 frames allows for values interpolated around the jump.
                EXPECT_GE(f, 1000 - 8) << t;
                EXPECT_LT(f, 3000 + 8) << t;
            }
        }
    }
}

TEST(WavePlayer, AGateFallingInALoopPlaysOnToTheEnd) {
    const wave_layout layout = looped(make_wave(3, 1, 32, float32(ramp(6000))), 1000, 3000);
    player_rig p(layout);
    p.rig.start();
    p.rig.run(10000);
    // Without the loop the 6000 frames would have ended by now, so this proves the player is
    // looping before the gate falls.
    ASSERT_FALSE(stopped(*p.left));
    // At this moment the position is at most frame 3000 or so. From the loop's start at 1000 there
    // are 5000 frames left to the end of the file, so the next 10000 samples are enough to reach
    // it.
    p.gate_source->set_value(p.rig.now(), 0.0f);
    p.rig.run(10000);
    ASSERT_TRUE(stopped(*p.left));
    // The last frames before the stop are the file's last.
    const auto& s = p.left->samples;
    // Searches backwards past the silence that follows the stop. The threshold of 1e-5 corresponds
    // to about frame 1.3, so it skips nothing but silence and the very first frames of the ramp.
    const auto last = std::find_if(s.rbegin(), s.rend(), [](float v) { return std::fabs(v) > 1e-5f; });
    ASSERT_NE(last, s.rend());
    EXPECT_NEAR(frame_of(*last), 5999, 8);
}

TEST(WavePlayer, RefusedFilesShowTheirTextAndStaySilent) {
    struct row {
        const char* what;
        wave_layout layout;
        const char* text;
    };
    // Non-empty data for the rows that test the format, so that their refusal can come only from
    // the header field the row changes.
    const std::vector<uint8_t> some(64, 1);
    // A fmt chunk of 14 bytes ends before the bits-per-sample field, so the format cannot be read
    // in full even though its other fields are good.
    wave_layout short_fmt = make_wave(1, 1, 16, some);
    short_fmt.fmt_size = 14;
    const std::vector<row> rows = {
        {"24-bit", make_wave(1, 1, 24, some), "Convert it to 16 bit uncompressed mono or stereo."},
        {"4 channels", make_wave(1, 4, 16, some), "Multichannel WAVE file format is not supported"},
        {"64-bit float", make_wave(3, 1, 64, some), "Convert it to PCM or Float."},
        {"compressed", make_wave(2, 1, 4, some), "Convert it to PCM or Float."},
        {"short fmt", short_fmt, "This is not a valid WAVE file format"},
        {"no channels", make_wave(1, 0, 16, some), "This is not a valid WAVE file format"},
        {"no data", make_wave(1, 1, 16, {}), "This is not a valid WAVE file format"},
    };
    for (const row& r : rows) {
        player_rig p(r.layout);
        p.rig.start();
        p.rig.run(256);
        const auto texts = p.messages();
        // Exactly one text per refused file. The assertion also guards the access to texts[0]
        // below.
        ASSERT_EQ(texts.size(), 1u) << r.what;
        EXPECT_NE(texts[0].view().find(r.text), std::string_view::npos) << r.what << ": " << texts[0].c_str();
        EXPECT_TRUE(std::all_of(p.left->samples.begin(), p.left->samples.end(), [](float v) { return v == 0; }));
        EXPECT_FALSE(p.player->is_loaded());
    }
}

TEST(WavePlayer, AMissingFileIsReportedOnce) {
    player_rig p(make_wave(1, 1, 16, pcm16({1, 2})));
    // The rig has already written take.wav and set its name; replacing the name before the start
    // means that only the missing file is ever asked for.
    p.rig.set_value_text(*p.player, ug_wave_in::pn_file_name, "absent");
    p.rig.start();
    p.rig.run(128);
    const auto texts = p.messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].view().find("Can't open: absent. Check: filename is correct"), std::string_view::npos);
}

TEST(WavePlayer, DataPastTheEndOfTheFileIsCutToIt) {
    wave_layout layout = make_wave(1, 1, 16, pcm16(std::vector<int16_t>(300, 16384)));
    // The header claims 100000 bytes but only 600 follow, which is 300 frames. Taken as given, the
    // size would mean 50000 frames and no stop within the 5000 samples rendered, so the stop below
    // shows that the length was cut.
    layout.data_size = 100000;
    player_rig p(layout);
    p.rig.start();
    p.rig.run(5000);
    EXPECT_TRUE(p.player->is_loaded());
    EXPECT_TRUE(stopped(*p.left));
    EXPECT_NEAR(p.left->samples[100], 0.25f, 1e-6);
}

namespace {

// Answers only the question about the process level; 0 goes back for every other opcode. With this
// host the engine counts as rendering offline, where the player may wait for the file worker.
VstIntPtr offline_host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterGetCurrentProcessLevel ? kVstProcessLevelOffline : 0;
}

// With a hold, the file is on a disk that does not answer until the render
// is over.
std::vector<float> play_ramp(uint64_t whole_limit, bool offline, int pass_delay_ms, int samples,
                             std::vector<CString>* messages = nullptr, std::shared_ptr<file_hold> hold = nullptr) {
    std::vector<float> frames;
    // The right channel is the negated left one, which makes the file stereo with two distinct
    // channels. The ramp goes above 1.0 from frame 65536 on, which a float file can hold without
    // loss.
    for (float v : ramp(200000)) frames.insert(frames.end(), {v, -v});
    const wave_layout layout = looped(make_wave(3, 2, 32, float32(frames)), 150000, 190000);
    player_rig p(layout, 1.0f, whole_limit);
    if (offline) p.rig.app.host = &offline_host;
    // Installed before the start so that the player's first open already goes through it. The
    // lambda holds its own reference to the hold, which therefore lives as long as the factory
    // does.
    if (hold) p.rig.app.make_file = [hold] { return std::make_unique<held_file<CFile>>(hold); };
    p.rig.engine.GetFileWorker().set_pass_delay(std::chrono::milliseconds(pass_delay_ms));
    p.rig.start();
    p.rig.run(samples, 512);
    // Comes after the render, so that the file gives nothing while blocks are processed, and
    // before p is destroyed, so that a read still held on the worker can finish.
    if (hold) hold->release();
    if (messages) *messages = p.messages();
    return p.left->samples;
}

} // namespace

TEST(WavePlayer, AStreamedFileGivesTheWholeFilesOutputOffline) {
    // Frame 190000 is reached near sample 190000 and the 40000 frames of the loop end again near
    // sample 230000, so 260000 samples take in two jumps back.
    const int samples = 260000; // through the loop start, the loop end and back
    const std::vector<float> whole = play_ramp(16u << 20, false, 0, samples);
    const std::vector<float> streamed = play_ramp(4096, true, 1, samples);
    ASSERT_EQ(whole.size(), streamed.size());
    // The two renders must agree bit for bit. Counting the differences gives one failure with a
    // total instead of up to 260000 separate ones.
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != streamed[i];
    EXPECT_EQ(differing, 0u);
    // 9000 samples after the first jump the player is near frame 159000, while a stopped one would
    // give 0.
    EXPECT_GT(frame_of(whole[199000]), 150000 - 8); // looped, not stopped
}

TEST(WavePlayer, ASlowWorkerCostsSilenceAndOneNoteNeverAWait) {
    std::vector<CString> messages;
    auto hold = std::make_shared<file_hold>();
    const std::vector<float> out = play_ramp(4096, false, 0, 44100, &messages, hold);
    EXPECT_FALSE(hold->gave_up()) << "the audio thread waited for the worker";
    // The head plays from memory; what follows it is missing.
    EXPECT_EQ(frame_of(out[1000]), 1001);
    // Frame 40000 lies well before the loop, so silence here can only mean that the data had not
    // arrived.
    EXPECT_EQ(out[40000], 0.0f);
    // Many blocks go without data during the render, yet the user is told once.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].view().find("could not be read fast enough"), std::string_view::npos);
}

namespace {

// A text output whose text the test changes while the engine runs, as a
// text entry on the panel would.
class text_source : public ug_base {
public:
    ug_base* create_instance() override { return new text_source; }
    void list_interface(InterfaceObjectArray& pins) override { pin_list(pins).text_out("Text Out", &text); }
    // The pin was given the address of text, so the new value has to be stored before the state
    // change tells the connected module to look at it.
    void set(const CString& t) {
        text = t;
        get_plug(0)->TransmitState(clock, ST_STATIC);
    }
    CString text;
};

// Runs until the player's load on the worker is over (a minute at most:
// a loaded machine may be slow).
void run_until_loaded(player_rig& p) {
    // 12000 turns of 5 ms make the minute. Each turn runs a short block, so the engine goes on
    // while the worker gets real time to load. The loop also ends when the minute is over, so a
    // caller that needs a finished load has to check is_loading() again.
    for (int i = 0; i < 12000 && p.player->is_loading(); ++i) {
        p.rig.run(64);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

TEST(WavePlayerThreads, AFileNameSetWhileRunningLoadsOnTheWorkerSilentUntilReady) {
    player_rig p(make_wave(3, 1, 32, float32(ramp(6000))));
    // A constant -0.5 comes out as -0.25, a value the rising ramp of take.wav never gives, so the
    // output tells which file is playing.
    write_bytes(p.folder.path + "/other.wav", wave_bytes(make_wave(3, 1, 32, float32(std::vector<float>(6000, -0.5f)))));
    auto& names = p.rig.add(new text_source);
    names.text = "take";
    p.rig.connect(names, 0, *p.player, ug_wave_in::pn_file_name);
    p.rig.start();
    p.rig.run(2000);
    EXPECT_EQ(frame_of(p.left->samples[1000]), 1001);

    // Holds the worker back long enough for the 256 samples after the change to finish first,
    // which makes the loading state observable.
    p.rig.engine.GetFileWorker().set_pass_delay(std::chrono::milliseconds(300));
    // Index of the first sample rendered after the change of name; everything from here to the end
    // of the load has to be silent.
    const size_t changed = p.left->samples.size();
    names.set("other");
    p.rig.run(256);
    EXPECT_TRUE(p.player->is_loading()); // the block did not wait for it
    p.rig.engine.GetFileWorker().set_pass_delay(std::chrono::microseconds(0));
    run_until_loaded(p);
    ASSERT_FALSE(p.player->is_loading());
    const auto& s = p.left->samples;
    EXPECT_TRUE(std::all_of(s.begin() + static_cast<long>(changed), s.end(), [](float v) { return v == 0.0f; }));

    // The new file plays from the next rise of the gate.
    p.gate_source->set_value(p.rig.now(), 0.0f);
    // A short run between the two changes lets the player see the gate low, so that the next
    // change is a rise.
    p.rig.run(64);
    p.gate_source->set_value(p.rig.now(), 1.0f);
    // 1000 samples stay inside the 6000 frames of the new file, so the last sample is still part
    // of it.
    p.rig.run(1000);
    EXPECT_NEAR(p.left->samples.back(), -0.25f, 1e-6);
    EXPECT_TRUE(p.messages().empty());

    // A name that cannot be opened: its text once, and silence.
    names.set("absent");
    p.rig.run(64);
    run_until_loaded(p);
    p.gate_source->set_value(p.rig.now(), 0.0f);
    p.rig.run(64);
    p.gate_source->set_value(p.rig.now(), 1.0f);
    p.rig.run(1000);
    EXPECT_FALSE(p.player->is_loaded());
    EXPECT_EQ(p.left->samples.back(), 0.0f);
    // The earlier call emptied the queue, so this one text belongs to the absent file alone.
    const auto texts = p.messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].view().find("Can't open: absent."), std::string_view::npos);
}

TEST(WavePlayer, AnEmbeddedFileIsReadInPlaceNotStreamed) {
    // Longer than the whole-load limit, with a worker that never comes in
    // time: from memory every frame still plays, in real time.
    player_rig p(make_wave(3, 1, 32, float32(ramp(1000))), 1.0f, 4096);
    p.rig.set_value_text(*p.player, ug_wave_in::pn_file_name, "embedded");
    // 60000 float frames are 240000 bytes, far more than the limit of 4096, so size alone would
    // call for streaming. The name is found among the application's own files and not in the
    // folder.
    p.rig.app.files["embedded"] = wave_bytes(make_wave(3, 1, 32, float32(ramp(60000))));
    p.rig.engine.GetFileWorker().set_pass_delay(std::chrono::milliseconds(300));
    p.rig.start();
    p.rig.run(50000, 512);
    ASSERT_TRUE(p.player->is_loaded());
    // The phase moves before the first output, so sample t holds frame t + 1. A gap from a late
    // worker would read as frame 0 and fail.
    for (int t = 1000; t < 50000; t += 1013) EXPECT_EQ(frame_of(p.left->samples[static_cast<size_t>(t)]), t + 1) << t;
    EXPECT_TRUE(p.messages().empty());
}

TEST(WavePlayer, VoiceClonesShareOneLoad) {
    temp_folder folder("wave_voices");
    write_bytes(folder.path + "/take.wav", wave_bytes(make_wave(1, 1, 16, pcm16(std::vector<int16_t>(5000, 100)))));
    // Clones find their original through the document, as in a built patch.
    test_document doc;
    // Declared after the document so that it is destroyed first: the modules refer to the document
    // for as long as they live.
    voice_rig rig(4);
    rig.app.folder = folder.path;
    doc.handle = 4242;
    doc.engine = &rig.engine;
    doc.type = ModuleRegistry::Instance().LookupModule("Wave Player");
    ASSERT_NE(doc.type, nullptr);
    auto* player = new ug_wave_player;
    player->setup_from_document(&doc);
    rig.synth->add_module(player);
    player->get_plug(ug_wave_in::pn_file_name)->SetValueText("take");
    connect_plugs(rig.source->get_plug(2), player->get_plug(ug_wave_in::pn_gate)); // one per voice
    // The clones come into being here, so the name and the gate connection have to be in place
    // before it.
    rig.build();
    std::vector<const wave_file*> loads;
    // Walks the chain from the original through its clones, one entry per voice, and notes which
    // loaded file each one uses.
    for (ug_base* m = player->get_original(); m; m = m->next_clone)
        loads.push_back(static_cast<ug_wave_in*>(m)->loaded_file());
    ASSERT_EQ(loads.size(), 4u);
    // Needed beside the count below: four null pointers would also be four equal entries.
    EXPECT_NE(loads[0], nullptr);
    EXPECT_EQ(std::count(loads.begin(), loads.end(), loads[0]), 4);
}
