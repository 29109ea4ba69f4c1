// "Midi to CV" in a real polyphonic container, driven by MIDI words: pitch,
// gate and velocity per voice, bends and portamento, the mono priorities,
// and the hard stops that reach every voice's envelopes.

#include "modules/midi/ug_midi_to_cv.h"

#include "engine/ModuleRegistry.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/env_segment_list.h"
#include "modules/signal/ug_envelope.h"
#include "modules/signal/ug_envelope_ms.h"
#include "modules/signal/ug_vca.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/midi/voice_fixture.h"
#include "tests/modules/pin_defaults_fixture.h"
#include "tests/modules/signal/signal_fixture.h"
#include "framework/handle_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t on(int note, int velocity = 100) {
    return midi_word(0x90, note, velocity);
}
constexpr uint32_t off(int note) {
    return midi_word(0x80, note, 64);
}
constexpr int C4 = 60, D4 = 62, E4 = 64;

// Note 69 sits at 0.5 and twelve notes make 0.1, a volt per octave: note 81 gives 0.6.
float pitch_of(int note) {
    return 0.5f + static_cast<float>(note - 69) / 120.0f;
}

// A container of `voices` voices holding a "Midi to CV" (texts on its pins,
// defaults for the rest) with a capture on each of its outputs, and
// optionally an ADSR on its gate (attack and decay 0 V, sustain 7 V) with
// its output captured.
struct cv_rig : container_rig {
    ug_container* synth;
    ug_midi_to_cv* cv;

    cv_rig(int voices, const std::vector<std::pair<int, const char*>>& texts, bool with_adsr = false)
        : container_rig(16) {
        synth = add_container();
        synth->polyphony = static_cast<int16_t>(voices);
        cv = add<ug_midi_to_cv>(synth);
        // The captures are added inside the container, so a voice gets its own copies and
        // capture() can find them from that voice's instance.
        for (int plug : {ug_midi_to_cv::pn_gate, ug_midi_to_cv::pn_pitch, ug_midi_to_cv::pn_velocity,
                         ug_midi_to_cv::pn_aftertouch})
            connect_plugs(cv->get_plug(plug), add<rig_capture>(synth)->get_plug(0));
        if (with_adsr) {
            auto* env = add<ug_adsr>(synth);
            connect_plugs(cv->get_plug(ug_midi_to_cv::pn_gate), env->get_plug(ug_adsr::pn_gate));
            connect_plugs(env->get_plug(ug_adsr::pn_signal_out), add<rig_capture>(synth)->get_plug(0));
            env->get_plug(ug_adsr::pn_attack)->SetValueText("0");
            env->get_plug(ug_adsr::pn_decay)->SetValueText("0");
            env->get_plug(ug_adsr::pn_release)->SetValueText("8");
            give_pin_defaults(*env);
        }
        for (const auto& [plug, text] : texts) cv->get_plug(plug)->SetValueText(text);
    }
    // After any extra wiring.
    void start() {
        give_pin_defaults(*cv);
        build();
    }
    void midi(uint32_t word, int after) {
        cv->post_midi_event(engine.now(), static_cast<int32_t>(word),
                            cv->get_plug(ug_midi_to_cv::pn_midi_in));
        // With after at 0 the word waits for the next run, so several words can share one time.
        if (after > 0) run(after);
    }
    // The voice whose key `note` is held (not hard-stopped); -1 for none.
    int voice_playing(int note) const {
        // After a restrike two voices can have the same note; the hard-stopped one is passed over.
        for (int v = 0; v < synth->voice_count(); ++v) {
            const Voice* x = synth->GetVoice(v);
            if (x->held && !x->hard_stopped && x->note == note) return v;
        }
        return -1;
    }
    ug_midi_to_cv* instance(int voice) const {
        // The cast is unchecked: it holds because "Midi to CV" is the note source in these
        // containers. Call it after start(), when the voices have been built.
        return static_cast<ug_midi_to_cv*>(synth->GetVoice(voice)->note_source);
    }
    template <class T> static T* first_fed(UPlug* out) {
        // Follows the connectors in order and skips modules of other types, so a gate that feeds a
        // capture and an ADSR serves both capture() and envelope(). Null means no such module; the
        // callers below use the result without a check, so envelope_out() needs a rig made with
        // with_adsr.
        for (connector* c : out->connectors)
            if (auto* m = dynamic_cast<T*>(c->destination->owner)) return m;
        return nullptr;
    }
    rig_capture* capture(int voice, int plug) const {
        return first_fed<rig_capture>(instance(voice)->get_plug(plug));
    }
    // Samples of a voice's output plug.
    const std::vector<float>& out(int voice, int plug) const { return capture(voice, plug)->samples; }
    ug_adsr* envelope(int voice) const {
        return first_fed<ug_adsr>(instance(voice)->get_plug(ug_midi_to_cv::pn_gate));
    }
    const std::vector<float>& envelope_out(int voice) const {
        return first_fed<rig_capture>(envelope(voice)->get_plug(ug_adsr::pn_signal_out))->samples;
    }
};

TEST(MidiToCv, PitchGateAndVelocityOfEachVoice) {
    cv_rig r(2, {});
    r.start();
    r.run(16);
    // A capture holds one sample per tick from 0, so an engine time indexes its samples directly.
    // The four messages fall at t, t + 32, t + 64 and t + 96.
    const uint32_t t = r.engine.now();
    r.midi(on(69, 127), 32);
    r.midi(on(81, 64), 32);
    r.midi(midi_word(0xD0, 127, 0), 32); // channel pressure
    r.midi(off(69), 32);
    const uint32_t released = t + 96;
    EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_pitch)[t], 0.5f);
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_pitch)[t + 32], 0.6f);
    const std::vector<float>& gate = r.out(0, ug_midi_to_cv::pn_gate);
    // The pitch is right at t, but the gate rises three samples later; it falls without delay at
    // the release.
    EXPECT_EQ(gate[t + 2], 0.0f);
    EXPECT_EQ(gate[t + 3], 1.0f);
    EXPECT_EQ(gate[released - 1], 1.0f);
    EXPECT_EQ(gate[released], 0.0f);
    EXPECT_EQ(r.out(1, ug_midi_to_cv::pn_gate)[t + 32 + 3], 1.0f);
    EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_velocity)[t], 1.0f); // a jump in poly mode
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_velocity)[t + 32], 64.0f / 127.0f);
    // Pressure reaches both voices on that channel, over 4 samples.
    EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_aftertouch)[t + 64 + 3], 1.0f);
    EXPECT_LT(r.out(1, ug_midi_to_cv::pn_aftertouch)[t + 64 + 1], 1.0f);
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_aftertouch)[t + 64 + 3], 1.0f);
}

TEST(MidiToCv, AFullBendRisesAnOctaveOverASixtiethOfASecond) {
    cv_rig r(1, {});
    r.start();
    r.midi(on(69), 16);
    const uint32_t t = r.engine.now();
    r.midi(midi_word(0xE0, 127, 127), 1000);
    const std::vector<float>& pitch = r.out(0, ug_midi_to_cv::pn_pitch);
    // The bend is 14 bits around 8192: 127 and 127 make 16383, which is 8191 of the 8192 steps of
    // a full bend. The default range is an octave, 0.1.
    const float rise = 0.1f * 8191.0f / 8192.0f;
    const int slide = static_cast<int>(44100.0 / 60.0); // 735 samples
    // Half the way at half the time shows that the slide is linear and not a smoothing curve.
    EXPECT_NEAR(pitch[t + slide / 2], 0.5f + rise / 2, 2e-4);
    EXPECT_NEAR(pitch[t + slide - 2], 0.5f + rise, 3e-4);
    EXPECT_FLOAT_EQ(pitch[t + slide + 2], 0.5f + rise);
    EXPECT_FLOAT_EQ(pitch.back(), 0.5f + rise);
    // Once the slide ends the output is marked as still and the module leaves the run list.
    EXPECT_EQ(r.capture(0, ug_midi_to_cv::pn_pitch)->last_state(), ST_STOP);
    EXPECT_FALSE(r.engine.IsLinked(r.cv));
}

TEST(MidiToCv, ABendWhileNoVoicePlaysTheChannelReachesItsNextNote) {
    cv_rig r(2, {{ug_midi_to_cv::pn_bend_range, "2"}}); // bend range 2 semitones
    r.start();
    // The bend is kept for its channel until a note comes. Downwards the range is reached exactly,
    // (0 - 8192) / 8192 = -1, so the offset is the full 2 / 120.
    r.midi(midi_word(0xE1, 0, 0), 16); // channel 2, full down
    r.midi(on(69), 16);                // channel 1: unbent
    r.midi(midi_word(0x91, 69, 100), 16);
    EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_pitch).back(), 0.5f);
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_pitch).back(), 0.5f - 2.0f / 120.0f);
}

// Voice pitches after a poly note pair: the second key pressed while the
// first is held (or after it was released).
TEST(MidiToCv, PortamentoGlidesALegatoNoteFromTheLastPitchInPolyMode) {
    const struct {
        const char* name;
        const char* portamento;
        bool release_first;
        bool glides;
    } cases[] = {
        {"5 V: about 79 ms", "5", false, true},
        {"0 V: no glide", "0", false, false},
        {"the first key released: no glide", "5", true, false},
    };
    // The time is 2 to the power of (volts - 26/3) seconds, so one volt more doubles it.
    const int glide = static_cast<int>(std::exp2(5.0 - 26.0 / 3.0) * 44100.0); // 3471 samples
    for (const auto& c : cases) {
        cv_rig r(2, {{ug_midi_to_cv::pn_portamento_time, c.portamento}});
        r.start();
        r.midi(on(C4), 64);
        if (c.release_first) r.midi(off(C4), 64);
        const uint32_t t = r.engine.now();
        r.midi(on(E4), glide + 100);
        // The second key's voice is looked up, so the test does not rely on which one the
        // container picks after a release.
        const int voice = r.voice_playing(E4);
        ASSERT_GE(voice, 0) << c.name;
        const std::vector<float>& p = r.out(voice, ug_midi_to_cv::pn_pitch);
        if (c.glides) {
            // From 0.425 to about 0.4583: the old pitch stands at the first sample, the middle is
            // about 0.4417, and ten samples before the end the target is not yet reached.
            EXPECT_NEAR(p[t], pitch_of(C4), 1e-5) << c.name;
            EXPECT_NEAR(p[t + glide / 2], (pitch_of(C4) + pitch_of(E4)) / 2, 1e-4) << c.name;
            EXPECT_LT(p[t + glide - 10], pitch_of(E4)) << c.name;
        } else {
            EXPECT_FLOAT_EQ(p[t], pitch_of(E4)) << c.name;
        }
        EXPECT_FLOAT_EQ(p.back(), pitch_of(E4)) << c.name;
    }
}

TEST(MidiToCv, AGlideTooShortForOneSampleSnapsToItsTarget) {
    // -100 V: a glide time of 2^-108 s; the rounded distance is 0 samples.
    cv_rig r(2, {{ug_midi_to_cv::pn_portamento_time, "-100"}});
    r.start();
    r.midi(on(C4), 32);
    const uint32_t t = r.engine.now();
    r.midi(on(E4), 64);
    // A step worked out as distance over 0 samples would be infinite; the target has to stand at t
    // itself, not a sample later.
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_pitch)[t], pitch_of(E4));
    EXPECT_FLOAT_EQ(r.out(1, ug_midi_to_cv::pn_pitch).back(), pitch_of(E4));
}

// Mono mode, Retrigger off: what voice 0 plays after each step.
struct mono_step {
    uint32_t word;
    int note; // -1: the gate is down
};
struct mono_case {
    const char* name;
    const char* priority;
    // The steps build on one another: a key stays held until its own off word.
    std::vector<mono_step> steps;
};

TEST(MidiToCv, MonoNotePriorities) {
    // In the "last" case three keys are held, and releasing E4 goes back to D4 and then C4. With
    // priority "off", releasing D4 drops the gate although C4 is still held.
    const std::vector<mono_case> cases = {
        {"low: a higher key waits, then plays",
         "1",
         {{on(C4), C4}, {on(E4), C4}, {off(C4), E4}, {off(E4), -1}}},
        {"high: a lower key waits, then plays",
         "2",
         {{on(E4), E4}, {on(C4), E4}, {off(E4), C4}, {off(C4), -1}}},
        {"last: back through the held keys",
         "3",
         {{on(C4), C4}, {on(D4), D4}, {on(E4), E4}, {off(E4), D4}, {off(D4), C4}, {off(C4), -1}}},
        {"off: releasing the played key releases the voice",
         "0",
         {{on(C4), C4}, {on(D4), D4}, {off(D4), -1}}},
    };
    for (const mono_case& c : cases) {
        cv_rig r(2, {{ug_midi_to_cv::pn_mono_mode, "1"},
                     {ug_midi_to_cv::pn_retrigger, "0"},
                     {ug_midi_to_cv::pn_mono_note_priority, c.priority}});
        r.start();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            r.midi(c.steps[i].word, 64);
            const std::string step = std::string(c.name) + ", step " + std::to_string(i);
            EXPECT_EQ(r.out(0, ug_midi_to_cv::pn_gate).back(), c.steps[i].note < 0 ? 0.0f : 1.0f) << step;
            if (c.steps[i].note < 0) continue;
            EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_pitch).back(), pitch_of(c.steps[i].note)) << step;
            // Legato changes keep the gate up: it never fell since the first key.
            const std::vector<float>& gate = r.out(0, ug_midi_to_cv::pn_gate);
            // The first key comes at time 0 and the gate rises at sample 3, so the search starts
            // there. It covers the whole history, so a drop in an earlier step is caught too.
            EXPECT_EQ(*std::min_element(gate.begin() + 3, gate.end()), 1.0f) << step;
        }
        EXPECT_EQ(r.out(1, ug_midi_to_cv::pn_gate).back(), 0.0f) << c.name << ": voice 1 never plays";
    }
}

TEST(MidiToCv, RetriggerDropsTheGateForThreeSamplesOnALegatoNote) {
    cv_rig r(1, {{ug_midi_to_cv::pn_mono_mode, "1"},
                 {ug_midi_to_cv::pn_retrigger, "1"},
                 {ug_midi_to_cv::pn_mono_note_priority, "3"}});
    r.start();
    r.midi(on(C4), 64);
    const uint32_t t = r.engine.now();
    r.midi(on(D4), 64);
    const std::vector<float>& gate = r.out(0, ug_midi_to_cv::pn_gate);
    EXPECT_EQ(gate[t - 1], 1.0f);
    // Low at t, t + 1 and t + 2, high again at t + 3: the gap gives an envelope a new rising edge
    // although a key was held throughout.
    EXPECT_EQ(gate[t], 0.0f);
    EXPECT_EQ(gate[t + 2], 0.0f);
    EXPECT_EQ(gate[t + 3], 1.0f);
}

TEST(MidiToCv, MonoVelocityRampsOverAtLeastSixtySamples) {
    cv_rig r(1, {{ug_midi_to_cv::pn_mono_mode, "1"}});
    r.start();
    r.midi(on(C4, 127), 200);
    const uint32_t t = r.engine.now();
    r.midi(on(D4, 1), 300);
    const std::vector<float>& v = r.out(0, ug_midi_to_cv::pn_velocity);
    // The length is (distance + 1) * 60 samples: 60 for almost no change, 120 for a full one. From
    // 1 to 1/127 it is 1.992 * 60, cut to 119, so sample t + 59 is still well above the target.
    const int ramp = static_cast<int>((1.0f - 1.0f / 127.0f + 1.0f) * 60.0f);
    EXPECT_FLOAT_EQ(v[t - 1], 1.0f);
    EXPECT_GT(v[t + 59], 1.0f / 127.0f + 0.01f);
    EXPECT_FLOAT_EQ(v[t + static_cast<uint32_t>(ramp)], 1.0f / 127.0f);
}

TEST(MidiToCv, SwitchingMonoOnKeepsTheChosenHeldNoteOnVoiceZero) {
    cv_rig r(2, {{ug_midi_to_cv::pn_mono_note_priority, "2"}}); // priority high
    // The mode pin is driven by a source and not by a text, so that it can change while notes are
    // held.
    auto* mono = new value_source(DT_ENUM);
    make_plugs(*mono, r.engine);
    r.synth->add_module(mono);
    connect_plugs(mono->get_plug(0), r.cv->get_plug(ug_midi_to_cv::pn_mono_mode));
    mono->set(0, 0);
    r.start();
    r.midi(on(E4), 32); // voice 0
    r.midi(on(C4), 32); // voice 1
    ASSERT_EQ(r.out(1, ug_midi_to_cv::pn_gate).back(), 1.0f);
    // Both keys are held when mono comes on. Priority high picks E4, which voice 0 already plays,
    // so its gate stays up and voice 1 is let go.
    mono->set(r.engine.now(), 1);
    r.run(64);
    EXPECT_EQ(r.out(0, ug_midi_to_cv::pn_gate).back(), 1.0f);
    EXPECT_FLOAT_EQ(r.out(0, ug_midi_to_cv::pn_pitch).back(), pitch_of(E4));
    EXPECT_EQ(r.out(1, ug_midi_to_cv::pn_gate).back(), 0.0f);
}

// --- envelopes and hard stops ------------------------------------------------------

TEST(MidiToCvEnvelopes, EveryVoicesEnvelopeRegistersOnceWithItsNoteSource) {
    for (int voices : {1, 2, 3}) {
        cv_rig r(voices, {}, true);
        r.start();
        for (int v = 0; v < voices; ++v) {
            // An envelope that registered with another voice's instance would leave its own list
            // empty and that one with two. The assert guards the index below.
            ASSERT_EQ(r.instance(v)->envelopes().size(), 1u) << voices << " voices, voice " << v;
            EXPECT_EQ(r.instance(v)->envelopes()[0], r.envelope(v)) << voices << " voices, voice " << v;
        }
    }
}

TEST(MidiToCvEnvelopes, ARestruckNoteHardStopsItsVoiceWhoseEnvelopeFadesInAboutFifteenSamples) {
    // Three voices: D4 restruck hard-stops its voice and plays on a free one.
    cv_rig r(3, {}, true);
    r.start();
    r.midi(on(C4), 16);
    // 2000 samples let the envelope settle at its sustain level, 0.7, where the fade starts.
    r.midi(on(D4), 2000);
    const int c_voice = r.voice_playing(C4);
    const int d_voice = r.voice_playing(D4);
    ASSERT_GE(c_voice, 0);
    ASSERT_GE(d_voice, 0);
    ASSERT_FLOAT_EQ(r.envelope_out(d_voice).back(), 0.7f);
    const uint32_t t = r.engine.now();
    r.midi(on(D4), 64);
    const std::vector<float>& e = r.envelope_out(d_voice);
    // The first zero sample from t on, or -1 if there is none, which then fails the lower bound.
    // The count below includes sample t and the zero itself.
    long zero = -1;
    for (size_t i = t; i < e.size() && zero < 0; ++i)
        if (e[i] == 0.0f) zero = static_cast<long>(i);
    EXPECT_GE(zero - static_cast<long>(t) + 1, 14);
    EXPECT_LE(zero - static_cast<long>(t) + 1, 16);
    EXPECT_TRUE(r.synth->GetVoice(d_voice)->hard_stopped);
    const int restruck = r.voice_playing(D4);
    ASSERT_GE(restruck, 0);
    // C4 and D4 had taken two voices, so a restrike on neither of them means the third one was
    // used.
    EXPECT_NE(restruck, d_voice);
    EXPECT_NE(restruck, c_voice);
    EXPECT_EQ(r.out(restruck, ug_midi_to_cv::pn_gate).back(), 1.0f);
    EXPECT_FLOAT_EQ(r.envelope_out(c_voice).back(), 0.7f); // the other voice plays on
}

TEST(MidiToCvEnvelopes, EveryVoicesMultistageEnvelopeHoldsTheNewestArray) {
    struct envelope_document : test_document {
        env_segment_list* list = nullptr;
        env_segment_list* GetEnvelopeSegments() override { return list; }
    };
    // Declared outside the inner block, so the list and the document outlive the modules that use
    // them, and the references can be counted after the rig is gone.
    env_segment_list list;
    list.append(make_env_segments({{1.0f, 0.01f, true}, {0.0f, 0.02f, false}}));
    envelope_document doc;
    doc.list = &list;
    doc.handle = qv::handle_registry::acquire(&doc);
    {
        cv_rig r(2, {});
        doc.engine = &r.engine;
        doc.type = ModuleRegistry::Instance().LookupModule("Multistage Env");
        using ms = ug_envelope_ms;
        // The document describes four pins, from which the module makes its plugs; that is why
        // setup_from_document() comes before the wiring.
        for (int pin : {ms::pn_gate, ms::pn_overall_level, ms::pn_signal_out, ms::pn_ignore_program_change}) {
            document_plug_info p;
            p.pin_index = pin;
            p.direction = pin == ms::pn_signal_out
                              ? DR_OUT
                              : (pin == ms::pn_ignore_program_change ? DR_PARAMETER : DR_IN);
            p.datatype = pin == ms::pn_ignore_program_change ? DT_BOOL : DT_AUDIO;
            doc.plugs.push_back(p);
        }
        auto* env = new ug_envelope_ms;
        env->setup_from_document(&doc);
        r.synth->add_module(env);
        connect_plugs(r.cv->get_plug(ug_midi_to_cv::pn_gate), env->get_plug(ug_envelope_ms::pn_gate));
        connect_plugs(env->get_plug(ug_envelope_ms::pn_signal_out), r.add<rig_capture>(r.synth)->get_plug(0));
        give_pin_defaults(*env);
        r.start();
        r.midi(on(C4), 16);
        r.midi(on(E4), 1000);
        ASSERT_NE(env->next_clone, nullptr);
        // Two voices and this look.
        auto uses = [&list] {
            // take_newest() adds a reference, which is counted here and has to be given back.
            ug_env_seg_pointer* look = list.take_newest();
            const int32_t n = look->reference_count.load();
            env_segment_list::release(look);
            return n;
        };
        EXPECT_EQ(uses(), 3);
        auto* clone = static_cast<ug_envelope_ms*>(env->next_clone);
        EXPECT_EQ(r.instance(1)->envelopes()[0], clone);
        EXPECT_LT(clone->sort_number, env->sort_number);
        // A reference to the growing vector, so back() below reads the newest sample after a
        // further run.
        const std::vector<float>& held =
            r.first_fed<rig_capture>(clone->get_plug(ug_envelope_ms::pn_signal_out))->samples;
        EXPECT_FLOAT_EQ(held.back(), 1.0f);
        // An edit: every instance reloads.
        list.append(make_env_segments({{0.5f, 0.01f, true}, {0.0f, 0.02f, false}}));
        // The command goes to the original and, along next_clone, to its clones. The count of 3
        // below is taken on the new array, so it shows that both voices moved over.
        for (ug_base* m = env; m; m = m->next_clone) m->on_command(ug_envelope_ms::reload_command, 0);
        r.run(2000);
        EXPECT_FLOAT_EQ(held.back(), 0.5f);
        EXPECT_EQ(uses(), 3);
    }
    // The engine is gone: nothing holds an array.
    ug_env_seg_pointer* newest = list.take_newest();
    // The one reference left is this look; the list's own hold is not counted.
    EXPECT_EQ(newest->reference_count.load(), 1);
    env_segment_list::release(newest);
    qv::handle_registry::release(doc.handle);
}

// --- the default instrument ------------------------------------------------

// "Midi to CV" -> "ADSR" -> "VCA" made from their registered ids, as a
// loaded patch makes them, in a two-voice container: each key plays its
// own voice through its own envelope.
TEST(MidiToCvInstrument, RegisteredModulesPlayEachKeyThroughItsOwnEnvelopeAndVca) {
    container_rig r(16);
    ug_container* synth = r.add_container();
    synth->polyphony = 2;
    // EXPECT and a returned null are used here because a fatal assertion needs a function that
    // returns void; the ASSERT_TRUE below stops the test instead.
    auto make = [&](const char* id) {
        Module_Info* type = ModuleRegistry::Instance().LookupModule(id);
        EXPECT_NE(type, nullptr) << id;
        ug_base* m = type ? type->CreateDspObject() : nullptr;
        EXPECT_NE(m, nullptr) << id;
        if (!m) return m;
        make_plugs(*m, r.engine);
        synth->add_module(m);
        return m;
    };
    ug_base* cv = make("Midi to CV");
    ug_base* env = make("ADSR");
    ug_base* vca = make("VCA");
    ASSERT_TRUE(cv && env && vca);
    ASSERT_NE(dynamic_cast<ug_midi_to_cv*>(cv), nullptr);
    ASSERT_NE(dynamic_cast<ug_adsr*>(env), nullptr);
    ASSERT_NE(dynamic_cast<ug_vca*>(vca), nullptr);
    auto* signal = r.add<rig_source>(synth);
    // A constant input of 1 makes the VCA's output equal to its gain, so the envelope's effect can
    // be read from it.
    signal->value = 1.0f; // 10 V
    connect_plugs(cv->get_plug(ug_midi_to_cv::pn_gate), env->get_plug(ug_adsr::pn_gate));
    connect_plugs(signal->get_plug(0), vca->get_plug(ug_vca::pn_signal));
    connect_plugs(env->get_plug(ug_adsr::pn_signal_out), vca->get_plug(ug_vca::pn_volume));
    connect_plugs(vca->get_plug(ug_vca::pn_output), r.add<rig_capture>(synth)->get_plug(0));
    for (ug_base* m : {cv, env, vca}) give_pin_defaults(*m);
    r.build();
    auto out = [&](int voice) -> const std::vector<float>& {
        // Taking the first connector's module whatever its type works because here an output feeds
        // a single module: gate to ADSR, ADSR to VCA, VCA to capture.
        ug_base* v = synth->GetVoice(voice)->note_source;
        ug_base* e = cv_rig::first_fed<ug_base>(v->get_plug(ug_midi_to_cv::pn_gate));
        ug_base* a = cv_rig::first_fed<ug_base>(e->get_plug(ug_adsr::pn_signal_out));
        return cv_rig::first_fed<rig_capture>(a->get_plug(ug_vca::pn_output))->samples;
    };
    auto midi = [&](uint32_t word, int after) {
        cv->post_midi_event(r.engine.now(), static_cast<int32_t>(word),
                            cv->get_plug(ug_midi_to_cv::pn_midi_in));
        r.run(after);
    };
    r.run(16);
    midi(on(C4), 2000);
    midi(on(E4), 20000);
    // Sustain 7 V through the exponential response.
    const float held = static_cast<float>((std::exp(2.1) - 1.0) / (std::exp(3.0) - 1.0));
    int playing = 0;
    // Silent voices are passed over, and the count of 2 afterwards catches two keys that share one
    // voice.
    for (int v = 0; v < synth->voice_count(); ++v) {
        const std::vector<float>& o = out(v);
        if (o.empty() || o.back() == 0.0f) continue;
        ++playing;
        // The exponent is 3 * 0.7 = 2.1, so held comes to about 0.375; an envelope at its full
        // level gives 1.
        EXPECT_NEAR(o.back(), held, 1e-3) << "voice " << v;
        EXPECT_NEAR(*std::max_element(o.begin(), o.end()), 1.0f, 1e-3)
            << "voice " << v << ": the attack peak";
    }
    EXPECT_EQ(playing, 2);
    // No samples run here, so both keys are released at the same time.
    midi(off(C4), 0);
    midi(off(E4), 20000);
    for (int v = 0; v < synth->voice_count(); ++v) EXPECT_EQ(out(v).back(), 0.0f) << "voice " << v;
}

} // namespace
