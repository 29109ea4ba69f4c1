// What every filter module shares: its registered type and pin order, the
// settling on a constant input (hold, ST_STOP, sleep), and the recovery of
// a state that has become infinite or not a number.

#include "filter_fixture.h"

#include "engine/LookupTable.h"
#include "engine/ModuleRegistry.h"
#include "modules/signal/ug_filter_1pole.h"
#include "modules/signal/ug_filter_allpass.h"
#include "modules/signal/ug_filter_biquad.h"
#include "modules/signal/ug_filter_eq_parametric.h"
#include "modules/signal/ug_filter_sv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>

using namespace filter_test;

namespace {

// A row describes one module type for the loops below. inputs and inputs_at are read in parallel,
// as are outputs and holds, so each pair must have equal lengths. The Parametric EQ row, for
// instance, puts 0.5, 0.5 and 0.1 on plugs 1, 2 and 5, stepping over its output at plug 3.
struct filter_case {
    const char* id;
    ug_base* (*make)();
    std::vector<float> inputs;  // constants for the audio inputs after "Signal"
    std::vector<int> inputs_at; // their plugs
    std::vector<int> outputs;
    // Per output, what it holds once settled on Signal = c: c (1), 0 (0), or
    // any constant (-1).
    std::vector<int> holds;
};

// A constructor has no address, so this wraps new T in a function that the table can point to.
template <class T> ug_base* make() {
    return new T;
}

// The Moog row expects just some constant: at 5 V of pitch and 0.5 resonance its feedback is about
// 1.9, so it rests near a third of the input instead of on it.
const filter_case cases[] = {
    {"1 Pole LP", &make<ug_filter_1pole>, {0.5f}, {1}, {2}, {1}},
    {"1 Pole HP", &make<ug_filter_1pole_hp>, {0.5f}, {1}, {2}, {0}},
    {"All Pass", &make<ug_filter_allpass>, {0.5f, 0.5f}, {1, 2}, {3}, {1}},
    {"Moog Filter", &make<ug_filter_biquad>, {0.5f, 0.5f}, {1, 2}, {3}, {-1}},
    {"Parametric EQ", &make<ug_filter_eq_parametric>, {0.5f, 0.5f, 0.1f}, {1, 2, 5}, {3}, {1}},
    {"SV Filter", &make<ug_filter_sv>, {0.5f, 0.5f}, {1, 2}, {3, 4, 5, 6}, {1, 0, 0, 0}},
};

// outs follows the order of fc.outputs, which lets a test pair outs[i] with holds[i]. signal stays
// reachable so that a test can change the input after the filter has settled.
struct wired_filter {
    module_rig rig;
    ug_base* m = nullptr;
    rig_source* signal = nullptr;
    std::vector<rig_capture*> outs;

    // With a null signal_stream the signal is the constant signal_value; otherwise signal_value is
    // ignored. Input plugs the row does not name are left unconnected.
    explicit wired_filter(const filter_case& fc, rig_source::generator signal_stream,
                          float signal_value = 0) {
        m = &rig.add(fc.make());
        signal = signal_stream ? &rig.stream(std::move(signal_stream)) : &rig.constant(signal_value);
        rig.connect(*signal, 0, *m, 0);
        for (size_t i = 0; i < fc.inputs.size(); ++i) rig.constant(fc.inputs[i], *m, fc.inputs_at[i]);
        for (int o : fc.outputs) outs.push_back(&rig.capture(*m, o));
    }
};

} // namespace

TEST(FilterCommon, RegisteredTypesMakeTheirClassesWithThePinsInOrder) {
    const struct {
        const char* id;
        // A reference, because std::type_info cannot be copied; the objects typeid yields live
        // until the program ends.
        const std::type_info& cls;
        std::vector<std::string> pins;
    } types[] = {
        {"1 Pole LP", typeid(ug_filter_1pole), {"Signal", "Pitch", "Output", "Freq Scale"}},
        {"1 Pole HP", typeid(ug_filter_1pole_hp), {"Signal", "Pitch", "Output", "Freq Scale"}},
        {"All Pass", typeid(ug_filter_allpass), {"Signal", "Pitch", "Resonance", "Output", "Freq Scale"}},
        {"Moog Filter",
         typeid(ug_filter_biquad),
         {"Signal", "Pitch", "Resonance", "Output", "Mode", "Boost/Cut", "Freq Scale"}},
        {"Filter2 obsolete",
         typeid(ug_filter_biquad),
         {"Signal", "Pitch", "Resonance", "Output", "Mode", "Boost/Cut", "Freq Scale"}},
        {"Filter obs",
         typeid(ug_filter_biquad),
         {"Signal", "Pitch", "Resonance", "Output", "Mode", "Boost/Cut", "Freq Scale"}},
        {"Parametric EQ",
         typeid(ug_filter_eq_parametric),
         {"Signal", "Pitch", "Resonance", "Output", "Mode", "Boost/Cut", "Freq Scale"}},
        {"SV Filter",
         typeid(ug_filter_sv),
         {"Signal", "Pitch", "Resonance", "Low Pass", "Hi Pass", "Band Pass", "Band Reject", "Freq Scale"}},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.id);
        Module_Info* info = ModuleRegistry::Instance().LookupModule(t.id);
        ASSERT_NE(info, nullptr);
        // The caller owns the new object, hence the unique_ptr. The null check must stop the test
        // here, since typeid of a dereferenced null pointer throws.
        std::unique_ptr<ug_base> obj(info->CreateDspObject());
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(typeid(*obj), t.cls);
        std::vector<std::string> names;
        for (const InterfaceObject& p : info->GetPinList()) names.emplace_back(p.GetName().c_str());
        EXPECT_EQ(names, t.pins);
    }
    // Old documents name the state-variable filter by number, through the
    // legacy table.
    EXPECT_EQ(ModuleRegistry::Instance().LookupModule("BI12"),
              ModuleRegistry::Instance().LookupModule("SV Filter"));
}

TEST(FilterCommon, PinDefaultsFlagsAndHintsAsListed) {
    InterfaceObjectArray pins;
    ug_filter_biquad moog;
    moog.list_interface(pins);
    // The size is asserted first, so a shorter list ends the test instead of being indexed past
    // its end.
    ASSERT_EQ(pins.size(), 7u);
    EXPECT_EQ(pins[0].GetFlags(), 512); // no audio-input flag added to "Signal"
    EXPECT_EQ(pins[1].GetDefault(), "5");
    EXPECT_EQ(pins[4].GetFlags(), 256);
    EXPECT_EQ(pins[4].GetRangeText(), "4 Pole LP");
    EXPECT_EQ(pins[5].GetFlags(), 257);
    EXPECT_EQ(pins[5].GetRangeText(), "10,-10,10,-10");
    EXPECT_EQ(pins[6].GetRangeText(), "1 Volt/Octave, 1 Volt/kHz ");

    pins.clear();
    ug_filter_eq_parametric eq;
    eq.list_interface(pins);
    EXPECT_EQ(pins[4].GetFlags(), 0);
    EXPECT_EQ(pins[5].GetFlags(), 1);

    pins.clear();
    ug_filter_1pole lp;
    lp.list_interface(pins);
    EXPECT_EQ(pins[3].GetFlags(), 1);
    EXPECT_EQ(pins[1].GetHint(),
              "Controls the Filter's 'Cutoff'. 1 Volt per Octave or 1 Volt / kHz switchable");
}

// Three seconds give the filters time to settle, and the last of them is compared sample by sample
// with the final value. By then the module must also have left the run list and announced ST_STOP,
// after an initial ST_RUN.
TEST(FilterCommon, ConstantInputSettlesHoldsAnnouncesStopAndSleeps) {
    const float c = 0.3f;
    for (const filter_case& fc : cases) {
        SCOPED_TRACE(fc.id);
        wired_filter w(fc, nullptr, c);
        w.rig.run(3 * 44100, 512);
        EXPECT_FALSE(w.rig.engine.IsLinked(w.m)) << "still in the run list";
        for (size_t i = 0; i < w.outs.size(); ++i) {
            const rig_capture& out = *w.outs[i];
            ASSERT_FALSE(out.states.empty());
            EXPECT_EQ(out.states.front().state, ST_RUN);
            EXPECT_EQ(out.last_state(), ST_STOP);
            const float last = out.samples.back();
            // EXPECT_FLOAT_EQ allows a few units in the last place, since a recursion may stop
            // just short of c.
            if (fc.holds[i] == 1) {
                EXPECT_FLOAT_EQ(last, c);
            }
            // Zero is compared exactly: a decaying remainder, however small, fails.
            if (fc.holds[i] == 0) {
                EXPECT_EQ(last, 0.0f);
            }
            EXPECT_TRUE(std::isfinite(last));
            // The last second holds one value.
            for (size_t k = out.samples.size() - 44100; k < out.samples.size(); ++k)
                ASSERT_EQ(out.samples[k], last) << "sample " << k;
        }
    }
}

TEST(FilterCommon, InputChangeWakesASettledFilter) {
    for (const filter_case& fc : cases) {
        SCOPED_TRACE(fc.id);
        wired_filter w(fc, nullptr, 0.0f);
        w.rig.run(2 * 44100, 512);
        // Without this the second half could pass on a filter that had never slept.
        ASSERT_FALSE(w.rig.engine.IsLinked(w.m));
        // now() stamps the change with the time already reached, so it falls at the start of the
        // second run.
        w.signal->set_value(w.rig.now(), 0.2f);
        w.rig.run(3 * 44100, 512);
        EXPECT_EQ(w.outs[0]->last_state(), ST_STOP);
        EXPECT_FALSE(w.rig.engine.IsLinked(w.m));
        if (fc.holds[0] == 1) {
            EXPECT_FLOAT_EQ(w.outs[0]->samples.back(), 0.2f);
        }
    }
}

TEST(FilterCommon, StateThatTurnedNonFiniteIsClearedWithinASecond) {
    // One infinite sample is enough, because a recursive filter feeds it back into its state,
    // where later finite input cannot remove it.
    const auto poisoned = [](uint32_t t) {
        if (t == 1000) return std::numeric_limits<float>::infinity();
        return static_cast<float>(0.3 * std::sin(t * 0.03));
    };
    for (const filter_case& fc : cases) {
        SCOPED_TRACE(fc.id);
        wired_filter w(fc, poisoned);
        w.rig.run(2 * 44100, 512);
        // Sample 1001 comes after the input is finite again, so a non-finite value there must come
        // from the filter's state. The second check starts at 45100, one second after the bad
        // sample, and peak returns infinity for a NaN, so that fails it too.
        for (const rig_capture* out : w.outs) {
            EXPECT_FALSE(std::isfinite(out->samples[1001])) << "the poison should have reached the output";
            EXPECT_LT(peak(out->samples, 44100 + 1000), 10.0);
        }
    }
}

TEST(FilterCommon, SharedTablesHoldTheirCoefficients) {
    module_rig rig;
    for (const filter_case& fc : cases) {
        ug_base& m = rig.add(fc.make());
        rig.constant(0, m, 0);
        for (size_t i = 0; i < fc.inputs.size(); ++i) rig.constant(fc.inputs[i], m, fc.inputs_at[i]);
    }
    // start() alone must fill the tables; no sample is run before they are read.
    rig.start();
    // Table index to frequency, 51.2 entries per volt: index 0 gives 13.75 Hz, 256 gives 440 Hz
    // and 512, which is 10 V, gives 14080 Hz.
    const auto hz = [](int i) { return 440.0 * std::pow(2.0, i / 51.2 - 5.0); };
    // At index 256 f is 0.01995, which makes k about -0.9288; the Scale row for that index turns
    // this into p = 0.0356 and exp(0.9644 x 1.386249), about 3.81.
    const auto moog_k = [&](int i) {
        const double f = 2 * hz(i) / filter_rate;
        return 3.6 * f - 1.6 * f * f - 1;
    };
    const struct {
        const char* name;
        // The sample rate where the entries depend on it, otherwise -1.
        int32_t key;
        int index;
        double value;
    } rows[] = {
        {"1 pole l", 44100, 0, std::exp(-6.2831855 * 13.75 / filter_rate)},
        {"1 pole l", 44100, 256, std::exp(-6.2831855 * 440 / filter_rate)},
        {"1 pole l", 44100, 513, std::exp(-6.2831855 * hz(513) / filter_rate)},
        {"ug_filter_allpass A", -1, 0, 1.0},
        {"ug_filter_allpass A", -1, 256, std::exp(-3.1415927)},
        {"ug_filter_allpass B", -1, 0, 2.0},
        {"ug_filter_allpass B", -1, 256, -2.0},
        {"Moog LP kp", 44100, 256, moog_k(256)},
        {"Moog LP Scale", 44100, 256, std::exp((1 - (moog_k(256) + 1) / 2) * 1.386249)},
        {"Moog LP Scale", 44100, 512, std::exp((1 - (moog_k(512) + 1) / 2) * 1.386249)},
        {"ug_filter_sv Cutoff", 44100, 256, 6.2831855 * 440 / filter_rate},
        {"ug_filter_sv Cutoff", 44100, 512, 6.2831855 * 14080 / filter_rate},
        {"ug_filter_sv Resonance Limit", -1, 0, 0.78},
        {"ug_filter_sv Resonance Limit", -1, 256, 1.17424},
        {"ug_filter_sv Resonance Limit", -1, 511, 1.8927025},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " [" << r.index << "]");
        ULookup* t = rig.app.tables.GetLookupTable(r.name, r.key);
        ASSERT_TRUE(t->filled);
        ASSERT_EQ(t->size, 514);
        EXPECT_NEAR(t->GetValue(r.index), r.value, 2e-6 * std::max(1.0, std::fabs(r.value)));
    }
    // One table per name for the whole instance.
    EXPECT_EQ(rig.app.tables.table_count(), 7);
}

TEST(FilterCommon, TableCutoffsStopBelowHalfTheSampleRate) {
    // At 22050 Hz the 10 V point lies above the limits: 0.495 fs for the
    // one-pole, 0.5 fs for the state-variable filter.
    module_rig rig(64, 22050.0);
    auto& lp = rig.add(new ug_filter_1pole);
    auto& sv = rig.add(new ug_filter_sv);
    for (ug_base* m : {static_cast<ug_base*>(&lp), static_cast<ug_base*>(&sv)}) {
        rig.constant(0, *m, 0);
        rig.constant(1.0f, *m, 1);
    }
    rig.constant(1.0f, sv, ug_filter_sv::pn_resonance);
    rig.run(64);
    // 14080 Hz exceeds 0.495 x 22050 = 10914.75 Hz, so the entry holds exp(-2 pi x 0.495), about
    // 0.0446.
    EXPECT_NEAR(rig.app.tables.GetLookupTable("1 pole l", 22050)->GetValue(512), std::exp(-6.2831855 * 0.495),
                1e-6);
    // Held at 11025 Hz, the coefficient 2 pi hz / fs becomes pi.
    EXPECT_NEAR(rig.app.tables.GetLookupTable("ug_filter_sv Cutoff", 22050)->GetValue(512), 3.1415927, 1e-6);
    EXPECT_NEAR(lp.coefficient(), std::exp(-6.2831855 * 0.495), 1e-6);
}
