// "VST Input" and "VST Output" driven the way the effect drives them: host
// buffers and events handed over before each block, the patch's MIDI
// collected after it. Also the sound-card placeholders, the registry
// bindings and the document side of the four types.

#include "shell/ug_soundcard.h"
#include "shell/ug_vst_in.h"
#include "shell/ug_vst_out.h"
#include "shell/vst_host_io.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "engine/ModuleRegistry.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "framework/vst2/AudioEffect.h"
#include "tests/document/plugs_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

// An effect as far as the modules see it.
struct io_effect : AudioEffect, vst_host_io {
    // The base is built with a null pointer, so these tests read the collected MIDI from what
    // collect_midi_output() returns and not from a host.
    io_effect() : AudioEffect(nullptr) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Appends n audio plugs behind those the module already has. With the MIDI plug at index 0, host
// channel k ends up as plug k + 1. Each plug is added to its module before its data is allocated.
void add_audio_plugs(ug_base& m, int n, int32_t direction) {
    for (int i = 0; i < n; ++i) {
        auto* p = new UPlug(&m, direction, DT_AUDIO);
        m.add_plug(p);
        p->AllocateData();
    }
}

// A rig with "VST Input" and "VST Output" of `channels` audio plugs each,
// run by an effect.
struct io_rig {
    // Only rig is named here, but fx is declared ahead of it and so is built first and destroyed
    // last. That order matters because rig.app.effect points into fx for the rig's whole life.
    explicit io_rig(int channels, int sub_block = 64, double rate = 44100.0) : rig(sub_block, rate) {
        // Has to be set before start(): it is after starting that fx.vst_input() and
        // fx.vst_output() are expected to return these two modules.
        rig.app.effect = fx.getAeffect();
        in = &rig.add(new ug_vst_in);
        out = &rig.add(new ug_vst_out);
        // Directions are seen from the patch: what the host puts in comes out of the "VST Input"
        // module, and what the host gets goes into the "VST Output" module.
        add_audio_plugs(*in, channels, DR_OUT);
        add_audio_plugs(*out, channels, DR_IN);
    }
    void through() {
        // Starts at pn_audio so that the MIDI plugs stay unwired; a test that wants MIDI looped
        // back connects plug 0 itself. Counting only the input's plugs is enough because the
        // constructor gives both modules the same number.
        for (int k = ug_vst_in::pn_audio; k < in->plug_count(); ++k) rig.connect(*in, k, *out, k);
    }
    // One host call: buffers and events, the block, the patch's MIDI.
    VstEvents* block(std::vector<std::vector<float>>& ins, std::vector<std::vector<float>>& outs, int frames,
                     bool replacing = true, const VstEvents* events = nullptr) {
        // These pointer arrays live only until block() returns, so the handing over and the run
        // that uses them must stay in this one function.
        std::vector<float*> ip, op;
        for (auto& b : ins) ip.push_back(b.data());
        for (auto& b : outs) op.push_back(b.data());
        // The channel counts come from the outer vectors, while frames is taken as given. Every
        // inner vector must therefore hold at least frames samples.
        fx.begin_audio_block(ip.data(), static_cast<int>(ip.size()), op.data(), static_cast<int>(op.size()), frames,
                             replacing);
        fx.deliver_host_events(events);
        // Runs exactly as many samples as were handed over. Tests that want the two numbers to
        // differ call begin_audio_block() and rig.run() themselves.
        rig.run(frames);
        return fx.collect_midi_output(frames);
    }
    // Must stay ahead of rig, see the constructor.
    io_effect fx;
    module_rig rig;
    ug_vst_in* in;
    ug_vst_out* out;
};

// Neighbouring samples differ by 0.001, so a sample that is repeated, dropped or shifted shows in
// a comparison. ramp(100, 0.1f) runs from 0.1 to about 0.199.
std::vector<float> ramp(int n, float from) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = from + 0.001f * static_cast<float>(i);
    return v;
}

// Builds the variable-length event list a VST host passes. The list holds pointers into storage,
// so call events() after the last add(): a growing vector may move its records and leave an older
// list pointing at freed memory.
struct midi_events {
    std::vector<VstMidiEvent> storage;
    std::vector<VstEvent*> pointers;
    std::unique_ptr<char[]> block;
    void add(int delta, int status, int d1, int d2) {
        // Value-initialised, so the fields not set below are zero. Among them is midiData[3],
        // which got() expects to be 0 on the way back.
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = 24;
        e.deltaFrames = delta;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(d1);
        e.midiData[2] = static_cast<char>(d2);
        storage.push_back(e);
    }
    const VstEvents* events() {
        // VstEvents ends in a short fixed array of pointers, so the room for storage.size()
        // pointers is added behind it. The trailing parentheses zero the whole block.
        block.reset(new char[sizeof(VstEvents) + storage.size() * sizeof(VstEvent*)]());
        auto* ev = reinterpret_cast<VstEvents*>(block.get());
        ev->numEvents = static_cast<VstInt32>(storage.size());
        // The pointers follow the order of the add() calls, not that of the deltas, so a test can
        // hand over events that are out of time order.
        for (size_t i = 0; i < storage.size(); ++i) ev->events[i] = reinterpret_cast<VstEvent*>(&storage[i]);
        return ev;
    }
};

struct got_event {
    int delta, status, d1, d2;
    bool operator==(const got_event&) const = default;
};
// Copies the records into plain values that compare with ==. A null list and a list of no events
// both give an empty vector, so tests that care about the difference look at the pointer itself.
std::vector<got_event> got(const VstEvents* ev) {
    std::vector<got_event> r;
    if (!ev) return r;
    for (int i = 0; i < ev->numEvents; ++i) {
        const auto* m = reinterpret_cast<const VstMidiEvent*>(ev->events[i]);
        EXPECT_EQ(m->type, kVstMidiType);
        EXPECT_EQ(m->byteSize, 24);
        EXPECT_EQ(m->midiData[3], 0);
        // midiData is plain char, which may be signed: without the cast through unsigned char a
        // status of 0x90 could read as -112 instead of 144.
        r.push_back({m->deltaFrames, static_cast<unsigned char>(m->midiData[0]),
                     static_cast<unsigned char>(m->midiData[1]), static_cast<unsigned char>(m->midiData[2])});
    }
    return r;
}

} // namespace

TEST(ShellVstIo, HostAudioPassesSampleExactAcrossSubBlocksAndChannelKIsPlugKPlusOne) {
    // Host blocks of 100 over sub-blocks of 64: the host pointers advance
    // piece by piece, so every host sample is copied once.
    io_rig r(2);
    r.through();
    // Plug 2 is the second channel, pn_audio + 1. The first channel is checked only through the
    // output buffers.
    auto& cap = r.rig.capture(*r.in, 2);
    r.rig.start();
    EXPECT_EQ(r.fx.vst_input(), r.in);
    EXPECT_EQ(r.fx.vst_output(), r.out);
    std::vector<float> want0, want1;
    for (int b = 0; b < 3; ++b) {
        // Each block's ramp carries on where the last one ended: channel 0 covers 0 to 0.099, then
        // 0.1 to 0.199, then 0.2 to 0.299. Channel 1 stays between -0.5 and -0.2, so neither a
        // stale block nor swapped channels can match.
        std::vector<std::vector<float>> ins{ramp(100, 0.1f * static_cast<float>(b)),
                                            ramp(100, -0.5f + 0.1f * static_cast<float>(b))};
        // 9.0 lies outside both ramps, so a sample the output failed to write is seen.
        std::vector<std::vector<float>> outs(2, std::vector<float>(100, 9.0f));
        r.block(ins, outs, 100);
        EXPECT_EQ(outs[0], ins[0]) << "block " << b;
        EXPECT_EQ(outs[1], ins[1]) << "block " << b;
        want1.insert(want1.end(), ins[1].begin(), ins[1].end());
    }
    EXPECT_EQ(cap.samples, want1) << "host input buffer 1 feeds plug 2";
    ASSERT_FALSE(cap.states.empty());
    EXPECT_EQ(cap.states.front().state, ST_RUN);
}

TEST(ShellVstIo, AccumulatingCallsAddAndTheNextReplacingCallOverwrites) {
    io_rig r(1);
    r.through();
    r.rig.start();
    std::vector<std::vector<float>> ins{std::vector<float>(32, 0.25f)};
    std::vector<std::vector<float>> outs{std::vector<float>(32, 1.0f)};
    r.block(ins, outs, 32, false);
    // 1.0 already in the buffer plus 0.25 from the input. The replacing call after it must give
    // 0.25 and not 1.5. All these values are exact in binary, so comparing with == holds.
    EXPECT_EQ(outs[0], std::vector<float>(32, 1.25f));
    r.block(ins, outs, 32, true);
    EXPECT_EQ(outs[0], std::vector<float>(32, 0.25f));
}

TEST(ShellVstIo, SamplesThatAreNotFiniteGoOutAsSilenceAndTheFirstIsReportedOnce) {
    io_rig r(2);
    r.through();
    r.rig.start();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Three blocks with three bad samples each, nine in all, against the single message expected
    // at the end. The adding pass starts from zeroed buffers, so the same wanted values serve both
    // modes.
    for (bool replacing : {true, false, true}) {
        SCOPED_TRACE(replacing ? "replacing" : "adding");
        std::vector<std::vector<float>> ins{ramp(100, 0.1f), ramp(100, -0.5f)};
        ins[0][3] = nan;
        ins[0][70] = inf; // in the second sub-block
        ins[1][99] = -inf;
        std::vector<std::vector<float>> outs(2, std::vector<float>(100, 0.0f));
        r.block(ins, outs, 100, replacing);
        // The copy still holds the NaN and the infinities. They must be replaced before comparing,
        // since a NaN is unequal even to itself.
        auto want = ins;
        want[0][3] = want[0][70] = want[1][99] = 0.0f;
        EXPECT_EQ(outs, want);
    }
    const auto sent = r.rig.app.take_messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, fourcc("mbox"));
    const std::string text = sent[0].text.c_str();
    // Only the end of the text is compared; what stands in front of the message is left open.
    EXPECT_EQ(text.substr(text.size() - std::strlen(ug_vst_out::bad_samples_message)),
              ug_vst_out::bad_samples_message);
}

TEST(ShellVstIo, ShortOrMissingHostBuffersAreNeitherOverrunNorRead) {
    // The engine asks for more samples than the host gave: the input reads
    // silence beyond them and the output writes nothing there.
    io_rig r(2);
    r.through();
    auto& cap = r.rig.capture(*r.in, 1);
    r.rig.start();
    // Both buffers are longer than the 16 frames announced below, with telling values in the rest:
    // reading on would give 0.5 where silence is expected, and writing on would destroy a 7.0.
    std::vector<float> in0(48, 0.5f), guard(64, 7.0f);
    float* ins[] = {in0.data(), nullptr};
    float* outs[] = {guard.data(), nullptr};
    // Channel 1 is counted but its pointers are null, while channel 0 is only short. The run after
    // this asks for 64 samples, four times what was handed over.
    r.fx.begin_audio_block(ins, 2, outs, 2, 16, true);
    r.rig.run(64);
    EXPECT_EQ(std::vector<float>(guard.begin(), guard.begin() + 16), std::vector<float>(16, 0.5f));
    EXPECT_EQ(std::vector<float>(guard.begin() + 16, guard.end()), std::vector<float>(48, 7.0f));
    EXPECT_EQ(cap.samples[15], 0.5f);
    EXPECT_EQ(cap.samples[16], 0.0f);
    // No buffers at all: silence in, nothing out.
    r.fx.begin_audio_block(nullptr, 0, nullptr, 0, 64, true);
    r.rig.run(64);
    EXPECT_EQ(cap.samples.back(), 0.0f);
}

TEST(ShellVstIo, ChannelsBeyondTheHostsCountAreNeitherReadNorWritten) {
    // A patch whose modules have more channels than the host was told of
    // (a stored patch that does not agree with itself): the host's arrays
    // end at its count, whatever lies past them.
    io_rig r(2);
    r.through();
    auto& cap = r.rig.capture(*r.in, 2);
    r.rig.start();
    std::vector<float> in0(64, 0.5f), in1(64, 0.25f), out0(64, 7.0f), out1(64, 7.0f);
    // The arrays hold two valid pointers but the call below announces one channel. Using the
    // second would not crash, so the values of out1 and of the capture have to reveal it.
    float* ins[] = {in0.data(), in1.data()};
    float* outs[] = {out0.data(), out1.data()};
    r.fx.begin_audio_block(ins, 1, outs, 1, 64, true);
    r.rig.run(64);
    EXPECT_EQ(out0, in0);
    EXPECT_EQ(out1, std::vector<float>(64, 7.0f)) << "written past the host's count";
    EXPECT_EQ(cap.samples, std::vector<float>(64, 0.0f)) << "read past the host's count";
}

TEST(ShellVstIo, AudioAliveIsMarkedAtOpenAndEveryQuarterSecondRoundedDown) {
    // 44101 / 4 = 11025 samples.
    io_rig r(1, 64, 44101.0);
    r.rig.start();
    // Handles the sample at time 0 alone, where the first mark falls.
    r.rig.run(1);
    EXPECT_TRUE(r.rig.engine.IsAudioAlive());
    // Cleared by hand, so that a later true can only come from a new mark.
    r.rig.engine.SetAudioAlive(false);
    r.rig.run(11024); // up to time 11024
    EXPECT_FALSE(r.rig.engine.IsAudioAlive());
    r.rig.run(1); // time 11025
    EXPECT_TRUE(r.rig.engine.IsAudioAlive());
    r.rig.engine.SetAudioAlive(false);
    // The interval counts on from the last mark: these are times 11026 to 22049, and the sample
    // after them is 22050, twice 11025.
    r.rig.run(11024);
    EXPECT_FALSE(r.rig.engine.IsAudioAlive());
    r.rig.run(1);
    EXPECT_TRUE(r.rig.engine.IsAudioAlive());
}

TEST(ShellVstIo, HostMidiLoopsBackWithItsDeltasInHostOrder) {
    // The input's "MIDI Out" wired to the output's "MIDI In": what the host
    // sends comes back in the same block. A negative delta lands at the
    // block start (the host's record keeps its value); program change and
    // channel pressure carry 255 in their unused byte; events of other
    // types are skipped.
    io_rig r(1);
    r.rig.connect(*r.in, 0, *r.out, 0);
    r.rig.start();
    std::vector<std::vector<float>> ins{std::vector<float>(64)}, outs{std::vector<float>(64)};
    // With no record waiting the collecting call returns null, which is not the same as a list of
    // zero events.
    EXPECT_EQ(r.block(ins, outs, 64), nullptr) << "nothing to send: no call to the host";

    midi_events m;
    m.add(10, 0x90, 60, 100);
    m.add(-3, 0x80, 61, 0);
    m.add(10, 0xC2, 5, 0);
    m.add(63, 0xD0, 40, 0);
    m.storage.push_back(VstMidiEvent{});
    m.storage.back().type = kVstSysExType;
    // The event sent second comes first because its delta of -3 became 0. The two at 10 keep the
    // order the host gave them, and the fifth, of type kVstSysExType, leaves no trace.
    const std::vector<got_event> want{
        {0, 0x80, 61, 0}, {10, 0x90, 60, 100}, {10, 0xC2, 5, 255}, {63, 0xD0, 40, 255}};
    EXPECT_EQ(got(r.block(ins, outs, 64, true, m.events())), want);
    EXPECT_EQ(m.storage[1].deltaFrames, -3);
}

TEST(ShellVstIo, PatchMidiAtOrAfterTheBlockEndWaitsForTheNextBlock) {
    io_rig r(1);
    r.rig.start();
    std::vector<std::vector<float>> ins{std::vector<float>(64)}, outs{std::vector<float>(64)};
    r.block(ins, outs, 64);        // time 0 to 64
    // on_midi() takes an absolute sample time and a message packed from the low byte up: 0x7F3C90
    // is status 0x90, then 0x3C = 60, then 0x7F = 127. The block collected next starts at 64, so
    // time 60 is already past.
    r.out->on_midi(60, 0x7F3C90);  // before the next block: delta 0
    r.out->on_midi(100, 0x003C80); // offset 36
    // 128 - 64 = 64 equals the block's length, one past its last offset of 63. The record stays in
    // the ring and comes out with delta 0 in the block from 128 to 192.
    r.out->on_midi(128, 0x004090); // the next block's first sample
    VstEvents* ev = r.block(ins, outs, 64);
    ASSERT_NE(ev, nullptr) << "the host is called even when every record is later";
    EXPECT_EQ(got(ev), (std::vector<got_event>{{0, 0x90, 60, 127}, {36, 0x80, 60, 0}}));
    EXPECT_EQ(got(r.block(ins, outs, 64)), (std::vector<got_event>{{0, 0x90, 64, 0}}));

    // Time 300 lies beyond the block that ends at 256. The record is kept, so the list is not null
    // but counts no events.
    r.out->on_midi(300, 0x90);
    ev = r.block(ins, outs, 64); // 192 to 256
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->numEvents, 0);
}

TEST(ShellVstIo, MoreRecordsThanTheRingHoldsKeepTheNewest) {
    io_rig r(1);
    r.rig.start();
    const int n = ug_vst_out::midi_ring_capacity + 50;
    // Spreads i over the two data bytes so that each record can be told apart: i = 300 gives 44
    // and 2, and 44 + 128 * 2 is 300 again. Nothing is collected meanwhile, so the ring has to
    // overflow.
    for (int i = 0; i < n; ++i) r.out->on_midi(0, 0x90 | (i % 128) << 8 | (i / 128) << 16);
    std::vector<std::vector<float>> ins{std::vector<float>(64)}, outs{std::vector<float>(64)};
    const auto ev = got(r.block(ins, outs, 64));
    ASSERT_EQ(ev.size(), static_cast<size_t>(ug_vst_out::midi_ring_capacity));
    // Records 0 to 49 were pushed out by the last 50, which makes number 50 the oldest one left.
    EXPECT_EQ(ev.front().d1 + 128 * ev.front().d2, 50);
    EXPECT_EQ(ev.back().d1 + 128 * ev.back().d2, n - 1);
    EXPECT_EQ(r.block(ins, outs, 64), nullptr);
}

TEST(ShellVstIo, ANewEnginesOutputModuleStartsTheReadingAfreshAndALateCloseLeavesIt) {
    // Declared ahead of both rigs and so destroyed after them, as each rig's app points to it.
    io_effect fx;
    std::vector<std::vector<float>> ins{std::vector<float>(64)}, outs{std::vector<float>(64)};
    auto first = std::make_unique<module_rig>();
    first->app.effect = fx.getAeffect();
    auto& out1 = first->add(new ug_vst_out);
    first->start();
    first->run(64);
    // Time 1000 is beyond the block end of 64, so the five stay in the first module's ring and
    // would still be there if the effect went on reading it.
    for (int i = 0; i < 5; ++i) out1.on_midi(1000, 0x90); // never collected
    EXPECT_NE(fx.collect_midi_output(64), nullptr);

    module_rig second;
    second.app.effect = fx.getAeffect();
    auto& out2 = second.add(new ug_vst_out);
    second.start();
    // A close may unregister only the module that is registered. By now that is out2, so this one
    // must change nothing; closing out2 further down does clear the entry.
    out1.close(); // the old engine goes after the new one opened
    EXPECT_EQ(fx.vst_output(), &out2);
    second.run(64);
    EXPECT_EQ(fx.collect_midi_output(64), nullptr) << "nothing of the old ring";
    out2.on_midi(10, 0x90);
    EXPECT_EQ(got(fx.collect_midi_output(64)).size(), 1u);
    out2.close();
    EXPECT_EQ(fx.vst_output(), nullptr);
    EXPECT_EQ(fx.collect_midi_output(64), nullptr);
}

TEST(ShellVstIo, ModulesRunWithoutAnEffect) {
    module_rig rig;
    auto& in = rig.add(new ug_vst_in);
    auto& out = rig.add(new ug_vst_out);
    add_audio_plugs(in, 1, DR_OUT);
    add_audio_plugs(out, 1, DR_IN);
    rig.connect(in, ug_vst_in::pn_audio, out, ug_vst_out::pn_audio);
    rig.start();
    std::vector<float> a(64, 0.5f), b(64, 1.0f);
    float* ip[] = {a.data()};
    float* op[] = {b.data()};
    // No effect hands the buffers on here, so the modules get them directly, after start() and
    // before the block runs.
    in.set_buffers(ip, 1, 64);
    out.set_buffers(op, 1, 64);
    rig.run(64);
    // Adding would have left 1.5 in b.
    EXPECT_EQ(b, a) << "without an effect the output overwrites";
}

TEST(ShellVstIoBindings, TypesMakeTheirModulesWithPinsInStoredOrder) {
    struct pin {
        std::string name;
        int32_t direction, datatype, flags;
    };
    std::vector<pin> sound_in, sound_out;
    for (int i = 1; i <= 12; ++i) {
        sound_in.push_back({std::to_string(i), DR_OUT, DT_AUDIO, 0});
        sound_out.push_back({std::to_string(i), DR_IN, DT_AUDIO, 0x200});
    }
    // One row per type, with its pins in the order of their stored indices. A changed order,
    // direction or flag would no longer match the plugs of documents already saved.
    const struct {
        const char* id;
        std::vector<pin> pins;
        bool barrier;
    } table[] = {
        {"VST Input", {{"MIDI Out", DR_OUT, DT_MIDI, 0}, {"Audio", DR_OUT, DT_AUDIO, 0x8}}, false},
        {"VST Output", {{"MIDI In", DR_IN, DT_MIDI, 0}, {"Audio", DR_IN, DT_AUDIO, 0x248}}, true},
        {"Sound In", sound_in, false},
        {"Sound Out", sound_out, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        Module_Info* type = ModuleRegistry::Instance().LookupModule(row.id);
        ASSERT_NE(type, nullptr);
        std::unique_ptr<ug_base> m(type->CreateDspObject());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((m->flags & UGF_VOICE_BARRIER) != 0, row.barrier);
        const auto& pins = type->GetPinList();
        ASSERT_EQ(pins.size(), row.pins.size());
        for (size_t i = 0; i < pins.size(); ++i) {
            EXPECT_EQ(pins[i].GetName().c_str(), row.pins[i].name) << i;
            EXPECT_EQ(pins[i].GetDirection(), row.pins[i].direction) << i;
            EXPECT_EQ(pins[i].GetDatatype(), row.pins[i].datatype) << i;
            EXPECT_EQ(pins[i].GetFlags(), row.pins[i].flags) << i;
            EXPECT_EQ(pins[i].GetDefault().c_str(), std::string(row.pins[i].datatype == DT_MIDI ? "0" : ""));
        }
        // A clone is made by the same factory.
        std::unique_ptr<ug_base> again(m->create_instance());
        ASSERT_NE(again, nullptr);
        // Both pointers are dereferenced so that typeid gives the class of the object and not
        // ug_base.
        EXPECT_EQ(typeid(*again), typeid(*m));
    }
    EXPECT_EQ(ModuleRegistry::Instance().LookupModule("VST Input")->GetName(), "VST Input");
}

TEST(ShellVstIoDocument, EachWiredChannelGivesTheDspModuleOneMorePlug) {
    // The plain module is their document side: wiring the spare "Audio"
    // adds the next one, and the DSP module gets a plug per wired channel
    // after its MIDI plug.
    using namespace plug_test;
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    plug_test::test_container box(type("Plug Test Box"), &doc);
    CUG* vin = box.add("VST Input");
    CUG* vout = box.add("VST Output");
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    // One MIDI plug and one spare "Audio" plug before anything is wired.
    ASSERT_EQ(vin->GetPlugCount(), 2);
    EXPECT_EQ(vin->GetPlugInfo(0).datatype, DT_MIDI);
    for (int ch = 0; ch < 2; ++ch) {
        CUG* m = ch == 0 ? a : b;
        // back() is the spare plug, the last of its pin. Each wire adds a new spare behind it, so
        // the second pass must look it up again and not reuse the first one.
        ASSERT_TRUE(
            plugs_of_pin(vin, ug_vst_in::pn_audio).back()->ConnectTo(plugs_of_pin(m, AUDIO_IN).front()));
        ASSERT_TRUE(
            plugs_of_pin(m, AUDIO_OUT).front()->ConnectTo(plugs_of_pin(vout, ug_vst_out::pn_audio).back()));
    }
    EXPECT_EQ(plugs_of_pin(vin, ug_vst_in::pn_audio).size(), 3u) << "two wired and one spare";
    EXPECT_EQ(plugs_of_pin(vout, ug_vst_out::pn_audio).size(), 3u);

    for (CUG* m : {vin, vout}) {
        ug_base* dsp = m->CreateDspObject();
        ASSERT_NE(dsp, nullptr);
        // The MIDI plug and two wired channels. The document module has a fourth plug, the spare,
        // which gets no counterpart here.
        ASSERT_EQ(dsp->plug_count(), 3);
        EXPECT_EQ(dsp->get_plug(0)->datatype, DT_MIDI);
        EXPECT_EQ(dsp->get_plug(2)->datatype, DT_AUDIO);
        EXPECT_EQ(dsp->get_plug(2)->direction, m == vin ? DR_OUT : DR_IN);
        // The document module must let go of its DSP object before that is deleted, or it would
        // keep a pointer to freed memory.
        m->ForgetDspObject();
        delete dsp;
    }
}
