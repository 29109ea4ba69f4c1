// Voices of a container: which voice a note takes (with the clock wrapping
// and MIDI note 0 as a real key), the voice layout a note source gives a
// container (clones, junction adders, voice monitors, the drum layout) and
// the one-note-source rule. The note source here is a stand-in; the real
// one is tested with its decoder in tests/modules/midi.

#include "tests/engine/container_fixture.h"

#include "engine/Voice.h"
#include "engine/connector.h"
#include "engine/voice_links.h"
#include "modules/midi/ug_voice_monitor.h"
#include "modules/signal/ug_adder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Two audio outputs. Per note: clones per voice. Drum layout: the modules
// fed by output k get slot[k] as voice number.
class stub_note_source : public ug_base, public voice_note_source {
public:
    // A per-note source carries the flags that make it one clone per voice; without them the same
    // class serves the drum layout, where voice numbers come from assign_voice_numbers.
    explicit stub_note_source(bool per_note = true) : per_note(per_note) {
        if (per_note) flags |= UGF_POLYPHONIC | UGF_NEVER_SUSPEND;
    }
    // Passes per_note on, so that a clone gets the same flags and answers the same way as the
    // module it was made from.
    ug_base* create_instance() override { return new stub_note_source(per_note); }
    void list_interface(InterfaceObjectArray& pins) override {
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          &out_[0]);
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out 2", DR_OUT, DT_AUDIO, "0", "", 0,
                          "", &out_[1]);
    }
    bool allocates_voices_per_note() override { return per_note; }
    voice_note_source* as_note_source() override { return this; }
    // Follows the connectors of each output, so it reaches just the modules wired by the time it
    // runs. With the slots below, what hangs on output 0 becomes voice 1 and what hangs on output
    // 1 becomes voice 3.
    void assign_voice_numbers() override {
        for (int k = 0; k < 2; ++k)
            for (connector* c : get_plug(k)->connectors)
                static_cast<ug_base*>(c->destination->owner)->propagate_voice_downstream(slot[k]);
    }
    void add_envelope(ug_base*) override {}

    bool per_note;
    // The gap at 2 is deliberate in the drum test, which expects a voice 2 that exists but holds
    // no modules.
    int slot[2] = {1, 3};

private:
    float* out_[2] = {};
};

class stub_drum_trigger : public stub_note_source {
public:
    stub_drum_trigger() : stub_note_source(false) {}
    // Needed besides the constructor: the inherited version would make a plain stub_note_source,
    // not this type.
    ug_base* create_instance() override { return new stub_drum_trigger; }
};

// Looks at the voice's own module list and not inside sub-containers. Classes derived from
// recording_module match as well, and the first in list order wins.
recording_module* first_recorder(const Voice* v) {
    for (ug_base* m : v->modules)
        if (auto* r = dynamic_cast<recording_module*>(m)) return r;
    return nullptr;
}

// Adders that are not voice monitors.
std::vector<ug_adder*> plain_adders(const Voice* v) {
    std::vector<ug_adder*> out;
    for (ug_base* m : v->modules)
        if (auto* a = dynamic_cast<ug_adder*>(m); a && !voice_watcher::of(m)) out.push_back(a);
    return out;
}

// --- allocation --------------------------------------------------------------

struct step {
    char op;      // '+' note-on, '-' note-off, 'c' clear the note of voice `note`
    int16_t note; // or the voice to clear
    uint32_t time;
    // For a note-off, -1 means that no voice was playing the note.
    int expected; // the voice answered
    // -1 leaves the choice to the container; another value asks for that voice, and 7 in a
    // container of two voices ends on voice 0.
    int force = -1;
};

// The steps run in order on one container with two voices, so each expected voice depends on the
// steps before it.
struct allocation_case {
    const char* name;
    std::vector<step> steps;
};

// The clock is an unsigned 32-bit count that wraps, so times must be compared by their distance.
// Releases at 0xFFFFFFF0 and 0x10 are 0x20 apart and the first is the older, though a plain
// unsigned comparison would pick 0x10. Likewise 0x7FFFFFFF comes before 0x80000005, which a signed
// comparison would get backwards.
TEST(VoiceAllocation, ReleaseAndStartTimesCompareAcrossClockWraps) {
    // With both voices released, the next note takes the one released first; with both still held,
    // it takes the one started first, and a tie goes to voice 1. In the last case the final note
    // is forced to voice 0 although voice 1 has the older start (0 against 10), so a valid forced
    // voice overrides the age rule.
    const std::vector<allocation_case> cases = {
        // A note-off at 2147483647 is an ordinary release, the earlier one.
        {"release at INT_MAX",
         {{'+', 60, 0x7FFFFF00, 0},
          {'+', 62, 0x7FFFFF10, 1},
          {'-', 60, 0x7FFFFFFF, 0},
          {'-', 62, 0x80000005, 1},
          {'+', 64, 0x80000010, 0}}},
        {"releases across the wrap",
         {{'+', 60, 0xFFFFFF00, 0},
          {'+', 62, 0xFFFFFF10, 1},
          {'-', 60, 0xFFFFFFF0, 0},
          {'-', 62, 0x10, 1},
          {'+', 64, 0x20, 0}}},
        {"oldest start across 2^31",
         {{'+', 60, 0x7FFFFFF0, 0}, {'+', 62, 0x80000010, 1}, {'+', 64, 0x80000020, 0}}},
        {"oldest start across the wrap", {{'+', 60, 0xFFFFFFF0, 0}, {'+', 62, 0x10, 1}, {'+', 64, 0x20, 0}}},
        {"equal starts: the higher index", {{'+', 60, 100, 0}, {'+', 62, 100, 1}, {'+', 64, 100, 1}}},
        // Voice 0 playing note 0 is busy: the next note goes elsewhere.
        {"note 0 keeps its voice", {{'+', 0, 10, 0}, {'+', 62, 20, 1}, {'-', 0, 30, 0}, {'+', 64, 40, 0}}},
        // A cleared voice is free again, and no longer plays its note.
        {"cleared note",
         {{'+', 60, 0, 0},
          {'+', 62, 10, 1},
          {'c', 0, 0, 0},
          {'-', 0, 15, -1},
          {'-', 60, 15, -1},
          {'+', 64, 20, 0}}},
        {"forced voices", {{'+', 60, 0, 1, 1}, {'+', 62, 10, 0, 7}, {'+', 64, 20, 0, 0}}},
    };
    for (const allocation_case& c : cases) {
        // A new rig for each case, so that no held note or release time carries over to the next.
        container_rig rig;
        // Set before build(), which lays out the voices. Two are enough to make the third note
        // choose between them.
        rig.root.polyphony = 2;
        rig.add<stub_note_source>();
        rig.build();
        ASSERT_EQ(rig.root.voice_count(), 2) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const step& s = c.steps[i];
            // For 'c' the step's note is a voice index, and the voice is named to ClearVoiceNote
            // by its note source, of which each voice has its own clone.
            int got = 0;
            if (s.op == '+')
                got = rig.root.NoteOn(s.time, 0, s.note, 100, s.force);
            else if (s.op == '-')
                got = rig.root.NoteOff(s.time, 0, s.note, 64);
            else
                got = rig.root.ClearVoiceNote(rig.root.GetVoice(s.note)->note_source);
            EXPECT_EQ(got, s.expected) << c.name << ", step " << i;
        }
    }
}

TEST(VoiceAllocation, PolyphonyIsClampedAndVoiceIndexesChecked) {
    // Pairs of the polyphony asked for and the voices built: the range is 1 to 128, so 0 and -5
    // become 1 and 300 becomes 128.
    const std::vector<std::pair<int16_t, int>> cases = {{0, 1}, {-5, 1},    {1, 1},
                                                        {3, 3}, {128, 128}, {300, 128}};
    for (auto [given, voices] : cases) {
        container_rig rig;
        rig.root.polyphony = given;
        rig.add<stub_note_source>();
        rig.add<recording_module>();
        rig.build();
        EXPECT_EQ(rig.root.voice_count(), voices) << given;
        // Valid indexes end at voices - 1, so this is the first one refused. The loop below then
        // plays one note more than there are voices, four notes for a polyphony of 3, so the last
        // finds none free.
        EXPECT_THROW(rig.root.GetVoice(voices), std::out_of_range);
        // Full: a further note takes a voice that exists.
        for (int n = 0; n <= voices; ++n) EXPECT_LT(rig.root.NoteOn(10u * n, 0, 60 + n, 100), voices);
    }
    // A container that was never built must refuse a negative index too.
    container_rig rig;
    EXPECT_THROW(rig.root.GetVoice(-1), std::out_of_range);
}

// --- layout ------------------------------------------------------------------

// A stub note source feeds a polyphonic module inside "synth"; its output
// leaves the container for a monophonic capture.
struct synth_rig : container_rig {
    // Wires source -> osc -> wall -> sink but leaves build() to the test, so that a test can add
    // modules and connections first. The wall has two sides: its linked_plug is wired inside the
    // container and the wall itself outside.
    explicit synth_rig(int voices) {
        synth = add_container();
        synth->polyphony = static_cast<int16_t>(voices);
        source = add<stub_note_source>(synth);
        osc = add<recording_module>(synth);
        wall = add_wall(*synth, DR_OUT, DT_AUDIO);
        sink = add<rig_capture>();
        connect_plugs(source->get_plug(0), osc->get_plug(0));
        connect_plugs(osc->get_plug(2), wall->linked_plug);
        connect_plugs(wall, sink->get_plug(0));
    }
    // After build() source and osc are the modules of voice 0; the clones in the other voices are
    // reached through GetVoice.
    ug_container* synth;
    stub_note_source* source;
    recording_module* osc;
    UPlug* wall;
    rig_capture* sink;
};

// Three voices must meet in a single adder before the monophonic sink, while each voice keeps its
// own source, osc and monitor.
TEST(VoiceLayout, PolyphonicIntoMonophonicGetsOneAdderAndAMonitorPerVoice) {
    synth_rig rig(3);
    rig.build();
    ug_container& synth = *rig.synth;
    ASSERT_EQ(synth.voice_count(), 3);

    // The adder is expected in voice 0 although it sums all the voices.
    auto adders = plain_adders(synth.GetVoice(0));
    ASSERT_EQ(adders.size(), 1u);
    ug_adder* adder = adders[0];
    // The barrier flag without the polyphonic one marks where the voices end: the adder exists
    // once and is not cloned.
    EXPECT_TRUE(adder->flags & UGF_VOICE_BARRIER);
    EXPECT_FALSE(adder->flags & UGF_POLYPHONIC);
    // One connector from the adder, so no voice reaches the sink by a path around the sum.
    ASSERT_EQ(rig.sink->get_plug(0)->connectors.size(), 1u);
    EXPECT_EQ(rig.sink->get_plug(0)->connectors[0]->source, adder->get_plug(ug_adder::pn_out));

    // Collects what feeds the adder; a size of three, with each voice's osc found among them
    // below, proves one input per voice.
    std::vector<const UPlug*> summed;
    for (const connector* c : adder->get_plug(ug_adder::pn_in)->connectors) summed.push_back(c->source);
    ASSERT_EQ(summed.size(), 3u);
    for (int v = 0; v < 3; ++v) {
        const Voice* voice = synth.GetVoice(v);
        recording_module* osc = first_recorder(voice);
        ASSERT_NE(osc, nullptr) << v;
        EXPECT_TRUE(osc->flags & UGF_POLYPHONIC);
        // Voice 0 keeps the original module, and the other voices must hold a different one.
        EXPECT_EQ(v == 0, osc == rig.osc) << v;
        EXPECT_NE(std::find(summed.begin(), summed.end(), osc->get_plug(2)), summed.end()) << v;
        EXPECT_NE(voice->note_source, nullptr) << v;
        ASSERT_EQ(osc->get_plug(0)->connectors.size(), 1u);
        // Each osc must be fed by its own voice's source. If a clone stayed wired to voice 0's
        // source, that voice's notes would drive it.
        EXPECT_EQ(osc->get_plug(0)->connectors[0]->source->owner, voice->note_source) << v;

        // Counted over the module list as well as read from voice->monitor, so a second monitor
        // left in the list would be noticed.
        int monitors = 0;
        for (ug_base* m : voice->modules) monitors += voice_watcher::of(m) ? 1 : 0;
        EXPECT_EQ(monitors, 1) << v;
        auto* monitor = dynamic_cast<ug_voice_monitor*>(voice->monitor);
        ASSERT_NE(monitor, nullptr) << v;
        EXPECT_EQ(monitor->watched_voice(), voice) << v;
        ASSERT_EQ(monitor->get_plug(1)->connectors.size(), 1u) << v;
        // The monitor listens at the osc's output, the last point at which the voice is still
        // separate from the others.
        EXPECT_EQ(monitor->get_plug(1)->connectors[0]->source, osc->get_plug(2)) << v;
        EXPECT_EQ(plain_adders(voice).size(), v == 0 ? 1u : 0u) << v;
    }
}

// Cloning must go down into a nested container: voice 1 gets its own copy of inner with its own f
// inside, wired to voice 1's source.
TEST(VoiceLayout, APolyphonicSubContainerIsClonedWithItsModules) {
    synth_rig rig(2);
    // source -> inner wall -> f -> inner wall -> (the synth's I/O plug)
    ug_container* inner = rig.add_container(rig.synth);
    auto* f = rig.add<recording_module>(inner);
    UPlug* in = rig.add_wall(*inner, DR_IN, DT_AUDIO);
    UPlug* out = rig.add_wall(*inner, DR_OUT, DT_AUDIO);
    connect_plugs(rig.source->get_plug(1), in);
    connect_plugs(in->linked_plug, f->get_plug(0));
    connect_plugs(f->get_plug(2), out->linked_plug);
    connect_plugs(out, rig.wall->linked_plug); // joins the osc there
    rig.build();

    ASSERT_EQ(rig.synth->voice_count(), 2);
    EXPECT_TRUE(inner->flags & UGF_POLYPHONIC);
    // Stays null unless voice 1 holds a container, which can only be the copy of inner, the one
    // sub-container in the synth.
    ug_container* copy = nullptr;
    for (ug_base* m : rig.synth->GetVoice(1)->modules)
        if (m->as_container()) copy = m->as_container();
    ASSERT_NE(copy, nullptr);
    // The copy's modules sit in its own voice 0, whatever voice of the synth the copy belongs to.
    recording_module* f1 = first_recorder(copy->GetVoice(0));
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->get_parent_container(), copy);
    ASSERT_EQ(f1->get_plug(0)->connectors.size(), 1u);
    // The connector leads straight from the source's second output to f; the container walls in
    // between no longer show as its source.
    EXPECT_EQ(f1->get_plug(0)->connectors[0]->source, rig.synth->GetVoice(1)->note_source->get_plug(1));
    // Both voices of f reach the monophonic side, and voice 1's monitor
    // watches the copy.
    const UPlug* monitored = rig.synth->GetVoice(1)->monitor->get_plug(1);
    // One match is enough, because the osc of the same voice joins at the same wall and may be
    // wired to the monitor too.
    bool watches_f1 = false;
    for (const connector* c : monitored->connectors) watches_f1 |= c->source == f1->get_plug(2);
    EXPECT_TRUE(watches_f1);
}

// In the drum layout nothing is cloned. A module goes to the voice of the slot it serves, and one
// that serves both slots, or neither alone, stays in voice 0.
TEST(VoiceLayout, DrumSlotsOneAndThreeGiveVoicesZeroToThree) {
    container_rig rig;
    auto* drum = rig.add<stub_drum_trigger>();
    auto* kick = rig.add<recording_module>();       // slot 1
    auto* hat = rig.add<recording_module>();        // slot 3
    auto* kick_level = rig.add<recording_module>(); // feeds slot 1 only
    auto* shared = rig.add<recording_module>();     // feeds both slots
    auto* mix = rig.add<rig_capture>();
    connect_plugs(drum->get_plug(0), kick->get_plug(0));
    connect_plugs(drum->get_plug(1), hat->get_plug(0));
    connect_plugs(kick_level->get_plug(3), kick->get_plug(1));
    connect_plugs(shared->get_plug(3), kick->get_plug(4));
    connect_plugs(shared->get_plug(3), hat->get_plug(4));
    connect_plugs(kick->get_plug(2), mix->get_plug(0));
    connect_plugs(hat->get_plug(2), mix->get_plug(0)); // a fan-in adder
    rig.build();

    // The highest slot, 3, sets the count: voices 0 to 3, with voice 2 present but empty.
    ASSERT_EQ(rig.root.voice_count(), 4);
    auto holds = [&](int v, const ug_base* m) {
        const auto& ms = rig.root.GetVoice(v)->modules;
        return std::find(ms.begin(), ms.end(), m) != ms.end();
    };
    EXPECT_TRUE(holds(1, kick));
    // kick_level is not downstream of the drum; it belongs to voice 1 because the only module it
    // feeds is there.
    EXPECT_TRUE(holds(1, kick_level));
    EXPECT_TRUE(holds(3, hat));
    for (const ug_base* m : {static_cast<const ug_base*>(drum), static_cast<const ug_base*>(shared),
                             static_cast<const ug_base*>(mix)})
        EXPECT_TRUE(holds(0, m));
    EXPECT_EQ(kick->voice_number, 1);
    EXPECT_EQ(hat->voice_number, 3);
    EXPECT_EQ(shared->voice_number, 0);
    // The kick counts as polyphonic although there is one of it, since it belongs to a voice of
    // its own; shared does not.
    EXPECT_TRUE(kick->flags & UGF_POLYPHONIC);
    EXPECT_FALSE(shared->flags & UGF_POLYPHONIC);
    // The drum itself sits in voice 0, yet voices 1 to 3 all name it as their note source, and
    // each has its own number as its note.
    for (int v = 1; v <= 3; ++v) {
        const Voice* voice = rig.root.GetVoice(v);
        EXPECT_EQ(voice->note_source, drum) << v;
        EXPECT_EQ(voice->note, v) << v;
        // Only voices with modules have something to watch.
        EXPECT_EQ(voice->monitor != nullptr, v != 2) << v;
    }
    // Voice 0 holds modules here but is the common part, so it gets no monitor.
    EXPECT_EQ(rig.root.GetVoice(0)->monitor, nullptr);
    // A drum note starts its own voice, and voice 0 for a voice it lacks.
    EXPECT_EQ(rig.root.NoteOn(5, 9, 3, 100, 3), 3);
    EXPECT_EQ(rig.root.NoteOn(6, 9, 9, 100, 9), 0);
}

// A recorder with a second audio output; Share: its clones may share the
// engine's block for unwired outputs.
class two_output_recorder : public recording_module {
public:
    // The base pins come first so that their indexes 0 to 4 still hold; the added output is plug
    // 5.
    void list_interface(InterfaceObjectArray& pins) override {
        recording_module::list_interface(pins);
        pins.emplace_back(nullptr, pin_value_type::sample_block_ptr, "Out 2", DR_OUT, DT_AUDIO, "0", "", 0, "",
                          nullptr);
    }
};
template <bool Share> class sharing_recorder : public two_output_recorder {
public:
    // Makes the same specialisation, so clones keep the sixth pin and the same answer on sharing.
    // The inherited version would make a plain recording_module with five pins.
    ug_base* create_instance() override { return new sharing_recorder; }
    bool clones_share_unwired_outputs() const override { return Share; }
};

// Two modules that differ just in their answer to clones_share_unwired_outputs are cloned over
// three voices, and the blocks behind their wired and unwired outputs are compared.
TEST(VoiceLayout, ClonesOfAWriteOnlyModuleShareOneBlockForOutputsWiredNowhere) {
    synth_rig rig(3);
    auto* sharing = rig.add<sharing_recorder<true>>(rig.synth);
    auto* keeping = rig.add<sharing_recorder<false>>(rig.synth);
    for (ug_base* m : {static_cast<ug_base*>(sharing), static_cast<ug_base*>(keeping)}) {
        connect_plugs(rig.source->get_plug(0), m->get_plug(0));
        connect_plugs(m->get_plug(2), rig.wall->linked_plug); // "Out"; "Out 2" stays unwired
    }
    rig.build();
    ASSERT_EQ(rig.synth->voice_count(), 3);
    const USampBlock* shared = rig.engine.unwired_output_block();
    // Gathers the blocks that must belong to one output alone: six for "Out", two for "Out 2" in
    // voice 0, and one for "Out 2" of the keeping clone in each of voices 1 and 2, ten in all.
    std::vector<const USampBlock*> blocks;
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        // The cast picks out the two modules under test and skips the rig's osc, which is a plain
        // recording_module.
        std::vector<const ug_base*> recorders;
        for (const ug_base* m : rig.synth->GetVoice(v)->modules)
            if (dynamic_cast<const two_output_recorder*>(m)) recorders.push_back(m);
        ASSERT_EQ(recorders.size(), 2u);
        for (const ug_base* m : recorders) {
            const bool shares = m->clones_share_unwired_outputs();
            const USampBlock* out = m->get_plug(2)->GetSampleBlock();
            const USampBlock* out2 = m->get_plug(5)->GetSampleBlock();
            ASSERT_NE(out, nullptr);
            ASSERT_NE(out2, nullptr);
            EXPECT_NE(out, shared); // wired: its own
            blocks.push_back(out);
            // Voice 0 keeps its own blocks; a clone of a module that does not
            // share keeps them too.
            if (v > 0 && shares) {
                EXPECT_EQ(out2, shared);
            } else {
                EXPECT_NE(out2, shared);
                blocks.push_back(out2);
            }
        }
    }
    // Sorting puts equal pointers side by side, so adjacent_find reaches the end when no block was
    // gathered twice.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "a block held twice";
    // Runs one block as well, so the layout with a shared block is also put through processing.
    rig.run(64);
}

// The rule takes effect as soon as the second source is added; build() is not called here.
TEST(VoiceLayout, ASecondNoteSourceInOneVoiceStopsTheEngine) {
    container_rig rig;
    auto* first = rig.add<stub_note_source>();
    auto* second = rig.add<stub_note_source>();
    EXPECT_EQ(rig.root.GetVoice(0)->note_source, first);
    EXPECT_EQ(rig.root.GetVoice(0)->modules.back(), second); // stays, as a plain module
    EXPECT_TRUE(rig.engine.IsStopRequested());
    auto messages = rig.app.take_messages();
    // Exactly one message, so the refusal is not reported twice. Its text is searched for as a
    // part, which leaves whatever stands before " : " unchecked.
    ASSERT_EQ(messages.size(), 1u);
    const std::string text = messages[0].text.c_str();
    EXPECT_NE(text.find(" : You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules "
                        "together. Put each in it's own container."),
              std::string::npos)
        << text;
}

} // namespace
