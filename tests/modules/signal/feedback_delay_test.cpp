// The feedback delay pair: a loop through it sorts without a feedback error
// and delays by one sub-block; states follow one sub-block later; the
// delay-time output; marks and voices through the pair; cloning links each
// voice's sides; the output side made for a document module.

#include "modules/signal/ug_feedback_delay.h"

#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/voice_links.h"
#include "modules/signal/ug_adder.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Both sides of the delay in one container with 16-sample sub-blocks, already linked. The rig has
// to be declared first: members are initialised in that order, and the two pointers come from its
// add calls.
struct pair_in_container {
    container_rig rig{16};
    ug_feedback_delay* in = rig.add<ug_feedback_delay>();
    ug_feedback_delay_out* out = rig.add<ug_feedback_delay_out>();
    pair_in_container() { in->link(out); }
};

TEST(SignalFeedbackDelay, ALoopThroughThePairBuildsAndDelaysByOneSubBlock) {
    pair_in_container p;
    auto* source = p.rig.add<rig_source>();
    // A single pulse at sample 5; any later pulse can only have come round the loop.
    source->stream = [](uint32_t t) { return t == 5 ? 1.0f : 0.0f; };
    auto* sum = p.rig.add<ug_adder>();
    auto* heard = p.rig.add<rig_capture>();
    auto* time = p.rig.add<rig_capture>();
    // source + the pair's output -> sum -> the pair's input: a closed loop.
    connect_plugs(source->get_plug(0), sum->get_plug(ug_adder::pn_in));
    connect_plugs(p.in->get_plug(ug_feedback_delay::pn_audio_out),
                  sum->get_plug(ug_adder::pn_in)); // ends at the output side
    connect_plugs(sum->get_plug(ug_adder::pn_out), p.in->get_plug(ug_feedback_delay::pn_audio_in));
    connect_plugs(sum->get_plug(ug_adder::pn_out), heard->get_plug(0));
    // The expected level is 16 / 44100 s = 0.363 ms, so 0.363 V at 1 V per millisecond, which as a
    // sample value (1.0 is 10 V) is about 0.0363.
    connect_plugs(p.in->get_plug(ug_feedback_delay::pn_delay_time_out), time->get_plug(0));
    // The connection was asked for on the input side's plug but is held by the output side's. This
    // is what opens the loop for sorting, since no connector runs between the two sides.
    ASSERT_EQ(p.out->get_plug(ug_feedback_delay_out::pn_audio_out)->connectors.size(), 1u);
    EXPECT_TRUE(p.in->get_plug(ug_feedback_delay::pn_audio_out)->connectors.empty());

    ASSERT_NO_THROW(p.rig.build());
    // Sort numbers fall along the signal path, from the output side through the adder to the input
    // side.
    EXPECT_GT(p.out->sort_number, sum->sort_number);
    EXPECT_GT(sum->sort_number, p.in->sort_number);

    // Host blocks that do not fit the 16-sample grid.
    for (int n : {7, 16, 3, 30, 72}) p.rig.run(n);
    // The host blocks add up to 7 + 16 + 3 + 30 + 72 = 128 samples. The pulse must return at 5,
    // 21, 37 and so on at full level, with no drift from the uneven block sizes.
    ASSERT_EQ(heard->samples.size(), 128u);
    for (size_t t = 0; t < 128; ++t) EXPECT_EQ(heard->samples[t], t % 16 == 5 ? 1.0f : 0.0f) << t;

    // 16 samples at 44100 Hz in units of 1 V per millisecond, static.
    for (float v : time->samples) EXPECT_FLOAT_EQ(v, 16.0f / 44100.0f * 100.0f);
    // The delay time does not change, so it is announced once and not again for each sub-block.
    ASSERT_EQ(time->states.size(), 1u);
    EXPECT_EQ(time->states[0].state, ST_STATIC);
}

TEST(SignalFeedbackDelay, StatesFollowOneSubBlockLaterThenTheInputSideSleeps) {
    pair_in_container p;
    auto* source = p.rig.add<rig_source>();
    source->stream = [](uint32_t t) { return 0.01f * static_cast<float>(t); };
    auto* heard = p.rig.add<rig_capture>();
    connect_plugs(source->get_plug(0), p.in->get_plug(ug_feedback_delay::pn_audio_in));
    connect_plugs(p.in->get_plug(ug_feedback_delay::pn_audio_out), heard->get_plug(0));
    p.rig.build();
    p.rig.run(32);
    // Ends the ramp at sample 32, so the receiver must see the static state at 32 + 16 = 48.
    source->set_value(32, 0.25f);
    p.rig.run(96);

    // Times and states are gathered into one list so that a missing, extra or misplaced state
    // change fails the comparison.
    std::vector<std::pair<uint32_t, state_type>> seen;
    for (const auto& s : heard->states) seen.emplace_back(s.time, s.state);
    const std::vector<std::pair<uint32_t, state_type>> expected = {
        {0, ST_STATIC}, // the receiver's own open
        {16, ST_RUN},   // the stream, one sub-block after it began
        {48, ST_STATIC} // its end, one sub-block after it came
    };
    EXPECT_EQ(seen, expected);
    for (size_t t = 48; t < 128; ++t) EXPECT_EQ(heard->samples[t], 0.25f) << t;
    // Once the constant level has been passed on there is nothing left to do, and both sides drop
    // out of the engine's active modules.
    EXPECT_FALSE(p.rig.engine.IsLinked(p.in));
    EXPECT_FALSE(p.rig.engine.IsLinked(p.out)); // the delay time is written and static
}

TEST(SignalFeedbackDelay, AnUnlinkedInputSideRunsAndWritesNowhere) {
    module_rig rig(16);
    // No link call is made, so the module has to run its sub-blocks with a null partner.
    auto& in = rig.add(new ug_feedback_delay);
    rig.connect(rig.stream([](uint32_t t) { return static_cast<float>(t); }), 0, in,
                ug_feedback_delay::pn_audio_in);
    rig.run(64); // its stream state change and its copies go nowhere
    EXPECT_EQ(in.partner(), nullptr);
    // No event may be left waiting in a module that has nowhere to send it.
    EXPECT_EQ(in.event_count(), 0);
}

TEST(SignalFeedbackDelay, MarksAndVoiceNumbersTravelThroughThePair) {
    pair_in_container p;
    auto* a = p.rig.add<recording_module>();
    auto* b = p.rig.add<recording_module>();
    connect_plugs(a->get_plug(2), p.in->get_plug(ug_feedback_delay::pn_audio_in));
    connect_plugs(p.in->get_plug(ug_feedback_delay::pn_audio_out), b->get_plug(0));

    // The mark has to cross from one side to the other through their link, as no connector joins
    // them. It is sent from the far end in each direction, so the module beyond the pair must be
    // reached too.
    a->propagate_downstream_mark();
    EXPECT_TRUE(p.out->flags & UGF_DOWNSTREAM_MARK);
    EXPECT_TRUE(b->flags & UGF_DOWNSTREAM_MARK);
    b->propagate_upstream_mark();
    EXPECT_TRUE(p.in->flags & UGF_UPSTREAM_MARK);
    EXPECT_TRUE(a->flags & UGF_UPSTREAM_MARK);

    a->propagate_voice_downstream(3);
    EXPECT_EQ(p.out->voice_number, 3);
    EXPECT_EQ(b->voice_number, 3);

    // A fresh pair, because the modules of the first already carry voice number 3, which could
    // affect the walk upstream.
    pair_in_container q;
    auto* c = q.rig.add<recording_module>();
    auto* d = q.rig.add<recording_module>();
    connect_plugs(c->get_plug(2), q.in->get_plug(ug_feedback_delay::pn_audio_in));
    connect_plugs(q.in->get_plug(ug_feedback_delay::pn_audio_out), d->get_plug(0));
    d->propagate_voice_upstream(5);
    EXPECT_EQ(q.in->voice_number, 5);
    EXPECT_EQ(c->voice_number, 5);
}

// The clones made so far of one voice.
struct clone_map : clone_lookup {
    // From each original to its copy. The pointers are not owned here; the test keeps the copies
    // in its own list.
    std::map<const ug_base*, ug_base*> made;
    // Returns null for a module not copied yet, which is what the first side of a pair gets when
    // it looks for its partner.
    ug_base* find_clone(const ug_base* original) const override {
        auto it = made.find(original);
        return it == made.end() ? nullptr : it->second;
    }
};

TEST(SignalFeedbackDelay, CloningLinksEachVoicesPairWhicheverSideComesFirst) {
    for (bool input_first : {true, false}) {
        SCOPED_TRACE(input_first ? "input side first" : "output side first");
        pair_in_container p;
        p.in->set_polyphonic(true);
        p.out->set_polyphonic(true);
        std::vector<std::unique_ptr<ug_base>> voices;
        // Copies stand for voices 1 and 2, while the originals remain voice 0.
        for (int v = 1; v <= 2; ++v) {
            // Each voice needs a new map: with a shared one, the second voice could find the first
            // one's copies and link across voices.
            clone_map map;
            ug_base* originals[2] = {p.in, p.out};
            if (!input_first) std::swap(originals[0], originals[1]);
            for (ug_base* o : originals) {
                ug_base* c = o->clone(map);
                ASSERT_NE(c, nullptr);
                // Recorded only after clone returns, so the side copied first cannot find its
                // partner. The link in both directions has to be made when the second side is
                // copied, whichever side that is.
                map.made[o] = c;
                voices.emplace_back(c);
            }
            auto* in = dynamic_cast<ug_feedback_delay*>(map.made[p.in]);
            auto* out = dynamic_cast<ug_feedback_delay_out*>(map.made[p.out]);
            ASSERT_TRUE(in && out);
            EXPECT_EQ(in->partner(), out) << "voice " << v;
            EXPECT_EQ(out->partner(), in) << "voice " << v;
        }
        // Copying must leave the originals linked to each other and not to a copy.
        EXPECT_EQ(p.in->partner(), p.out);
        EXPECT_EQ(p.out->partner(), p.in);
    }
}

// Starts a voice per note; one audio output.
class note_stub : public ug_base, public voice_note_source {
public:
    note_stub() { flags |= UGF_POLYPHONIC | UGF_NEVER_SUSPEND; }
    ug_base* create_instance() override { return new note_stub; }
    // Offers one audio output as plug 0, bound to the buffer pointer below. The stub never writes
    // to it, since only the structure after building is examined.
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_);
    }
    bool allocates_voices_per_note() override { return true; }
    // Empty because no note is ever started here.
    void add_envelope(ug_base*) override {}
    voice_note_source* as_note_source() override { return this; }

private:
    float* out_ = nullptr;
};

TEST(SignalFeedbackDelay, EachVoiceOfAPolyphonicLoopHasItsOwnLinkedPair) {
    // In a synth of 3 voices: notes + the pair's output -> sum -> f -> the
    // pair's input; f (an input that takes voice marking) also leaves the
    // synth for a monophonic capture.
    container_rig rig;
    ug_container* synth = rig.add_container();
    // Set before building, because the build makes the copies for the voices.
    synth->polyphony = 3;
    auto* notes = rig.add<note_stub>(synth);
    auto* sum = rig.add<ug_adder>(synth);
    auto* f = rig.add<recording_module>(synth);
    auto* in = rig.add<ug_feedback_delay>(synth);
    auto* out = rig.add<ug_feedback_delay_out>(synth);
    // Only the originals are linked by hand; the pairs of the other voices must be linked by the
    // build.
    in->link(out);
    // The returned plug is the synth's outer side, used for the capture; its linked plug is the
    // inner side, which the modules within connect to.
    UPlug* wall = rig.add_wall(*synth, DR_OUT, DT_AUDIO);
    auto* heard = rig.add<rig_capture>();
    connect_plugs(notes->get_plug(0), sum->get_plug(ug_adder::pn_in));
    connect_plugs(in->get_plug(ug_feedback_delay::pn_audio_out), sum->get_plug(ug_adder::pn_in));
    connect_plugs(sum->get_plug(ug_adder::pn_out), f->get_plug(0));
    connect_plugs(f->get_plug(2), in->get_plug(ug_feedback_delay::pn_audio_in));
    connect_plugs(f->get_plug(2), wall->linked_plug);
    connect_plugs(wall, heard->get_plug(0));
    ASSERT_NO_THROW(rig.build());

    ASSERT_EQ(synth->voice_count(), 3);
    std::vector<ug_feedback_delay*> inputs;
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        ug_feedback_delay* vin = nullptr;
        ug_feedback_delay_out* vout = nullptr;
        ug_adder* vsum = nullptr;
        recording_module* vf = nullptr;
        for (ug_base* m : synth->GetVoice(v)->modules) {
            if (auto* i = dynamic_cast<ug_feedback_delay*>(m)) vin = i;
            if (auto* o = dynamic_cast<ug_feedback_delay_out*>(m)) vout = o;
            // The flag check keeps an adder that is not polyphonic from being mistaken for this
            // voice's copy of the sum.
            if (auto* a = dynamic_cast<ug_adder*>(m); a && (a->flags & UGF_POLYPHONIC)) vsum = a;
            if (auto* r = dynamic_cast<recording_module*>(m)) vf = r;
        }
        ASSERT_TRUE(vin && vout && vsum && vf);
        EXPECT_TRUE(vin->flags & UGF_POLYPHONIC);
        EXPECT_TRUE(vout->flags & UGF_POLYPHONIC);
        EXPECT_EQ(vin->partner(), vout);
        EXPECT_EQ(vout->partner(), vin);
        // Voice 0 uses the original modules and the other voices must not, so the comparison is
        // true for the first voice alone.
        EXPECT_EQ(v == 0, vin == in);
        // The voice's own f feeds its input side; its own sum hears its
        // output side.
        ASSERT_EQ(vin->get_plug(ug_feedback_delay::pn_audio_in)->connectors.size(), 1u);
        EXPECT_EQ(vin->get_plug(ug_feedback_delay::pn_audio_in)->connectors[0]->source, vf->get_plug(2));
        bool heard_by_own_sum = false;
        // Searches all the connectors, so the check does not depend on their order or number.
        for (const connector* c : vout->get_plug(ug_feedback_delay_out::pn_audio_out)->connectors)
            heard_by_own_sum |= c->destination->owner == vsum;
        EXPECT_TRUE(heard_by_own_sum);
        inputs.push_back(vin);
    }
    // Voices 1 and 2 were already shown to differ from voice 0; this makes all three input sides
    // distinct.
    EXPECT_NE(inputs[1], inputs[2]);
}

TEST(SignalFeedbackDelay, AClonedSideWithAMonophonicPartnerPointsAtItAlone) {
    pair_in_container p;
    p.in->set_polyphonic(true);
    // Left empty, so the copy finds no copy of its partner and falls back to the original output
    // side. The link is then one-way: the copy points at the output side, which still points at
    // the original input side.
    clone_map map;
    std::unique_ptr<ug_base> c(p.in->clone(map));
    EXPECT_EQ(static_cast<ug_feedback_delay*>(c.get())->partner(), p.out);
    EXPECT_EQ(p.out->partner(), p.in); // voice 0 keeps its link
}

TEST(SignalFeedbackDelay, TheOutputSideForADocumentModuleIsSetUpLinkedAndAliased) {
    Module_Info* type = ModuleRegistry::Instance().LookupModule("Feedback Delay");
    ASSERT_NE(type, nullptr);
    container_rig rig;
    test_document doc;
    doc.engine = &rig.engine;
    doc.type = type;
    doc.handle = 0x4321;
    // Describes three audio plugs to the document, pin 0 as the input and pins 1 and 2 as outputs.
    for (int pin : {0, 1, 2}) {
        document_plug_info info;
        info.direction = pin == 0 ? DR_IN : DR_OUT;
        info.datatype = DT_AUDIO;
        info.pin_index = pin;
        doc.plugs.push_back(info);
    }

    auto* in = dynamic_cast<ug_feedback_delay*>(type->CreateDspObject());
    ASSERT_NE(in, nullptr);
    // Must come before the output side is made, so that the input side already has its plugs and
    // its document module.
    in->setup_from_document(&doc);
    rig.root.add_module(in);
    ug_feedback_delay_out* out = in->make_output_side(&doc);
    ASSERT_NE(out, nullptr);
    // The new output side is not yet in a container when it is returned; the caller has to add it.
    rig.root.add_module(out);

    ASSERT_EQ(out->plug_count(), 3);
    EXPECT_EQ(out->get_document_module(), &doc);
    // There is no link call in this test, so making the output side must also link the pair in
    // both directions.
    EXPECT_EQ(in->partner(), out);
    EXPECT_EQ(out->partner(), in);
    // The aliases send connections made on the input side's two outputs to the matching plugs of
    // the output side. The audio input has none, because it belongs to the input side itself.
    EXPECT_EQ(in->get_plug(ug_feedback_delay::pn_audio_out)->alias,
              out->get_plug(ug_feedback_delay_out::pn_audio_out));
    EXPECT_EQ(in->get_plug(ug_feedback_delay::pn_delay_time_out)->alias,
              out->get_plug(ug_feedback_delay_out::pn_delay_time_out));
    EXPECT_EQ(in->get_plug(ug_feedback_delay::pn_audio_in)->alias, nullptr);
    // The input side keeps the handle; the output side only carries it.
    EXPECT_EQ(rig.engine.FindMsgTarget(0x4321), in);
}

} // namespace
