// MIDI controllers from the host's track through the plug-in's entry point,
// into a patch with a "MIDI Automator": sliders filed under a controller (a
// 14-bit pair, an NRPN) move at the controller's sample and the host hears
// their new values; a per-program parameter learns a controller and follows
// it; a slider's controller can change while the engine runs; what was
// learned stays in the host's chunk.
#include "tests/shell/entry_player_fixture.h"

#include "document/CContainer.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/CUG.h"
#include "document/PatchParameter.h"
#include "document/generic_parameter.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/QvVst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using event = entry_player::midi_event;

// The three sliders add up on the left, "Gain" goes out on the right.
// Host parameters, sorted by name: "Expression", "Gain", "Level", "Nrpn" and
// "Tone"; "Gain" and "Tone" are per-program parameters from 0 to 1, and the
// converter makes volts of "Gain" (a tenth of its value).
const char* const controllers_patch = R"({"document": {"unique_id": "QvCc", "flags": 1, "programs": 2},
 "patch": {"modules": [
  {"id": "top", "type": "Container", "title": "Top", "modules": [
    {"id": "auto", "type": "MIDI Automator", "title": "Automator"},
    {"id": "select", "type": "Patch Select", "title": "Programs"},
    {"id": "level", "type": "Slider", "title": "Level", "value": "0", "values": {"MIDI Controller ID": "7"}},
    {"id": "expression", "type": "Slider", "title": "Expression", "value": "0",
     "values": {"MIDI Controller ID": "11"}},
    {"id": "nrpn", "type": "Slider", "title": "Nrpn", "value": "0",
     "values": {"MIDI Controller ID": "99", "MIDI NRPN": "300"}},
    {"id": "gain", "type": "PatchMemFloatIn", "title": "Gain", "values": {"Value": "0"}},
    {"id": "volts", "type": "FloatToVolts", "title": "Volts", "values": {"Smoothing": "0"}},
    {"id": "tone", "type": "PatchMemFloatIn", "title": "Tone", "values": {"Value": "0"}}],
   "wires": [
    {"from": ["io", "MIDI In"], "to": ["auto", "MIDI In"]},
    {"from": ["auto", "MIDI Out"], "to": ["io", "MIDI Out"]},
    {"from": ["level", "Signal Out"], "to": ["io", "Out Left"]},
    {"from": ["expression", "Signal Out"], "to": ["io", "Out Left"]},
    {"from": ["nrpn", "Signal Out"], "to": ["io", "Out Left"]},
    {"from": ["gain", "Value Out"], "to": ["volts", "Float In"]},
    {"from": ["volts", "Volts Out"], "to": ["io", "Out Right"]}],
   "programs": [{"name": "Low"}, {"name": "High", "values": {"level": "5"}}]}]}})";

constexpr int expression = 0, level = 2, nrpn = 3;
constexpr int cc1 = 0x2000001;

constexpr uint32_t cc(int controller, int value) {
    return 0xB0u | static_cast<uint32_t>(controller) << 8 | static_cast<uint32_t>(value) << 16;
}

// The 14-bit value of an MSB and LSB as the automator hands it on.
constexpr float pair(int msb, int lsb) {
    return static_cast<float>(msb * 128 + lsb) / 16256.0f;
}

CPatchManager* programs_of(const entry_player& p) {
    auto* top = dynamic_cast<CContainer*>(p.effect()->GetApp().GetVstDocument()->GetTopModule());
    return top ? top->GetPatchManager() : nullptr;
}

PatchParameter_base* patch_parameter(const entry_player& p, const char* name) {
    if (CPatchManager* m = programs_of(p))
        for (const auto& e : m->GetParameters())
            if (e.second->GetName() == name) return e.second;
    return nullptr;
}

// The first frame at or after from whose sample differs from the one before.
int64_t first_move(const std::vector<float>& samples, int64_t from) {
    for (auto i = static_cast<size_t>(from); i < samples.size(); ++i)
        if (samples[i] != samples[i - 1]) return static_cast<int64_t>(i);
    return -1;
}

void suspend_and_resume(entry_player& p) {
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 0, nullptr, 0);
    p.fx->dispatcher(p.fx, effMainsChanged, 0, 1, nullptr, 0);
}

} // namespace

TEST(CorvaluneControllers, ControllersMoveTheirSlidersAtTheirSampleAndTheHostHearsIt) {
    entry_player p("Controllers", controllers_patch);
    ASSERT_EQ(p.boxes.sink.count(), 0u) << p.boxes.sink.last_text();
    ASSERT_EQ(p.fx->numParams, 5);
    // LSBs first: the MSB carries the pair to the control. Each glide
    // (1378 samples) ends before the next controller.
    p.play(8192, {{1000, cc(7, 100)},
                  {3000, cc(43, 64)}, {3010, cc(11, 100)},
                  {5000, cc(99, 2)}, {5010, cc(98, 44)}, {5020, cc(38, 64)}, {5030, cc(6, 63)}});
    const struct {
        int64_t frame;
        float before;
    } moves[] = {{1000, 0.0f}, {3010, pair(100, 0)}, {5030, pair(100, 0) + pair(100, 64)}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.frame);
        EXPECT_FLOAT_EQ(p.left[static_cast<size_t>(m.frame - 1)], m.before);
        const int64_t moved = first_move(p.left, m.frame - 20);
        EXPECT_GE(moved, m.frame);
        EXPECT_LT(moved, m.frame + 128) << "within the controller's sub-block";
    }
    EXPECT_FLOAT_EQ(p.left.back(), pair(100, 0) + pair(100, 64) + pair(63, 64));
    p.idle();
    EXPECT_FLOAT_EQ(p.fx->getParameter(p.fx, level), pair(100, 0));
    EXPECT_FLOAT_EQ(p.fx->getParameter(p.fx, expression), pair(100, 64));
    EXPECT_FLOAT_EQ(p.fx->getParameter(p.fx, nrpn), pair(63, 64));
    EXPECT_TRUE(p.midi_out.empty()) << "values from MIDI are not sent back";

    // The host moves the slider: its controller goes out, MSB and LSB.
    p.fx->setParameter(p.fx, level, 0.5f);
    const int64_t at = p.rendered;
    p.play(256);
    EXPECT_EQ(p.midi_out, (std::vector<event>{{at, cc(7, 63)}, {at, cc(39, 64)}}));
}

TEST(CorvaluneControllers, ALearnedParameterFollowsItsControllerFromTheFirstOne) {
    entry_player p("Learning", controllers_patch);
    PatchParameter_base* gain = patch_parameter(p, "Gain");
    ASSERT_NE(gain, nullptr);
    p.play(512);
    gain->SetControllerId(PatchParameter_base::learn_request);
    p.play(2048, {{1000, cc(1, 64)}});
    p.idle();
    EXPECT_EQ(gain->GetControllerId(), cc1);
    // Over the bridge's 0..10, which the volts show as 0..1.
    EXPECT_NEAR(p.right.back(), pair(64, 0), 1e-6) << "the controller that taught it moves it";
    p.play(2048, {{3000, cc(1, 127)}});
    const int64_t moved = first_move(p.right, 2900);
    EXPECT_GE(moved, 3000);
    EXPECT_LT(moved, 3000 + 128) << "within the controller's sub-block";
    EXPECT_NEAR(p.right.back(), 1.0f, 1e-6);
}

TEST(CorvaluneControllers, ALearnThatAnotherReplacesEndsOnBothSidesAlsoAfterAResume) {
    entry_player p("Relearning", controllers_patch);
    PatchParameter_base* gain = patch_parameter(p, "Gain");
    PatchParameter_base* tone = patch_parameter(p, "Tone");
    ASSERT_TRUE(gain && tone);
    p.play(512);
    gain->SetControllerId(PatchParameter_base::learn_request);
    tone->SetControllerId(PatchParameter_base::learn_request);
    EXPECT_EQ(gain->GetControllerId(), -1);
    p.play(512);
    p.idle();
    suspend_and_resume(p);
    p.play(1024, {{1500, cc(5, 20)}});
    p.idle();
    EXPECT_EQ(gain->GetControllerId(), -1);
    EXPECT_EQ(tone->GetControllerId(), 0x2000005);
    // Cancelled, a learn takes nothing either.
    gain->SetControllerId(PatchParameter_base::learn_request);
    gain->SetControllerId(-1);
    p.play(1024, {{2500, cc(1, 90)}});
    p.idle();
    suspend_and_resume(p);
    p.play(1024, {{3500, cc(1, 90)}});
    p.idle();
    EXPECT_EQ(gain->GetControllerId(), -1);
    EXPECT_EQ(p.right.back(), 0.0f);
}

TEST(CorvaluneControllers, ASliderToldToIgnoreProgramsWhileRunningKeepsItsValue) {
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        entry_player p(ignore ? "Ignoring" : "Following", controllers_patch);
        p.play(512);
        if (ignore) p.module("Level")->FindPlugByName("Ignore Program Change")->StoreValueText("1");
        p.fx->dispatcher(p.fx, effSetProgram, 0, 1, nullptr, 0);
        p.play(1024);
        EXPECT_FLOAT_EQ(p.left.back(), ignore ? 0.0f : 0.5f);
    }
}

TEST(CorvaluneControllers, ASliderGivenAnotherControllerWhileRunningFollowsOnlyThatOne) {
    entry_player p("Reassigned", controllers_patch);
    auto* slider = dynamic_cast<generic_parameter*>(p.module("Level"));
    ASSERT_NE(slider, nullptr);
    p.play(512);
    slider->SetMidiControllerId(10);
    p.play(4096, {{1000, cc(7, 127)}});
    EXPECT_EQ(p.left.back(), 0.0f) << "no longer under 7";
    p.play(4096, {{5000, cc(10, 127)}});
    EXPECT_FLOAT_EQ(p.left.back(), 1.0f);
    EXPECT_EQ(slider->GetMidiControllerId(), 10);
}

namespace {

std::vector<uint8_t> bank_chunk(entry_player& p) {
    void* data = nullptr;
    const auto n = p.fx->dispatcher(p.fx, effGetChunk, 0, 0, &data, 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return n > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>();
}

void set_bank_chunk(entry_player& p, std::vector<uint8_t> chunk) {
    p.fx->dispatcher(p.fx, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0);
}

} // namespace

TEST(CorvaluneControllers, ALearnedControllerSurvivesTheHostsChunkInAFreshInstance) {
    std::vector<uint8_t> plain, learned;
    {
        entry_player p("Saving", controllers_patch);
        plain = bank_chunk(p);
        p.play(512);
        patch_parameter(p, "Gain")->SetControllerId(PatchParameter_base::learn_request);
        p.play(1024, {{1000, cc(1, 0)}});
        p.idle();
        ASSERT_EQ(patch_parameter(p, "Gain")->GetControllerId(), cc1);
        learned = bank_chunk(p);
    }
    EXPECT_EQ(learned.size(), plain.size() + 20) << "one block: tag, length, count, key and id";

    entry_player p("Restoring", controllers_patch);
    EXPECT_EQ(bank_chunk(p), plain) << "nothing learned, nothing added";
    PatchParameter_base* gain = patch_parameter(p, "Gain");
    EXPECT_EQ(gain->GetControllerId(), -1);
    set_bank_chunk(p, learned);
    EXPECT_EQ(gain->GetControllerId(), cc1);
    p.play(2048, {{1000, cc(1, 127)}});
    EXPECT_NEAR(p.right.back(), 1.0f, 1e-6) << "heard: the top of the bridge's 0..10";
    // A chunk without the block keeps what is mapped.
    set_bank_chunk(p, plain);
    EXPECT_EQ(gain->GetControllerId(), cc1);
}
