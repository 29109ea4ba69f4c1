// The level modules in a container, their inputs given as a document gives
// them: the VCA's response curves and silent paths, the pan laws and
// clamps, the cross-fade's ends, and which outputs stream or rest.

#include "modules/signal/level_curves.h"
#include "modules/signal/ug_pan.h"
#include "modules/signal/ug_vca.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"
#include "tests/modules/pin_defaults_fixture.h"
#include "tests/modules/signal/signal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A sine between -3 V and +3 V that repeats about every 126 samples (2 pi / 0.05). It depends on t
// alone, so a test can compute the expected value of any sample by calling it again.
float wobble(uint32_t t) {
    return 0.3f * std::sin(static_cast<float>(t) * 0.05f);
}

// Module M in the root container: sources on some inputs, texts on others,
// pin defaults for the rest, captures on the given outputs.
template <class M> struct level_rig {
    container_rig rig{64};
    // Initialised through rig, so rig has to stay declared above it.
    M* m = rig.add<M>();
    // In the order of the plugs given to start(). out(1) is therefore the second plug in that
    // list, not plug number 1.
    std::vector<rig_capture*> outs;

    // Returns the source so that a test can change its value between runs. Call it before start(),
    // which fills in the pin defaults and builds the container.
    rig_source* feed(int plug, float value) {
        auto* s = rig.add<rig_source>();
        s->value = value;
        connect_plugs(s->get_plug(0), m->get_plug(plug));
        return s;
    }
    // Makes a constant source of 0 first and then gives it the generator, so both kinds of input
    // are connected in one place.
    rig_source* feed_stream(int plug, rig_source::generator g) {
        rig_source* s = feed(plug, 0.0f);
        s->stream = std::move(g);
        return s;
    }
    // The last step of the setup. The captures and texts go on first, then the remaining pins get
    // their defaults, and the container is built when all connections exist.
    void start(const std::vector<int>& out_plugs,
               const std::vector<std::pair<int, const char*>>& texts = {}) {
        for (int p : out_plugs) {
            outs.push_back(rig.add<rig_capture>());
            connect_plugs(m->get_plug(p), outs.back()->get_plug(0));
        }
        for (const auto& [plug, text] : texts) m->get_plug(plug)->SetValueText(text);
        give_pin_defaults(*m);
        rig.build();
    }
    void run(int n) { rig.run(n); }
    const std::vector<float>& out(size_t i = 0) const { return outs[i]->samples; }
};

TEST(LevelCurves, VcaGainByResponse) {
    using namespace level_curves;
    // The expected gains are worked out in double from closed formulas. The decibel curve climbs
    // 35 dB from 1 V to 10 V, or 3.89 dB per volt, which puts 11 V at +3.89 dB; below 1 V it is
    // twice as steep, so 0.5 V gives -35 - 3.89 = -38.89 dB. In the fade to 0, 5 mV lies half way
    // through the last 10 mV, so the linear gain 0.0005 is halved to 0.00025.
    const struct {
        const char* name;
        int16_t response;
        float volts;
        double gain;
    } cases[] = {
        {"exponential at 5 V: 0.18", exponential, 5, (std::exp(1.5) - 1) / (std::exp(3.0) - 1)},
        {"exponential at 8 V: 0.525", exponential, 8, (std::exp(2.4) - 1) / (std::exp(3.0) - 1)},
        {"exponential above 10 V keeps rising", exponential, 11, (std::exp(3.3) - 1) / (std::exp(3.0) - 1)},
        {"linear at 2.5 V", linear, 2.5f, 0.25},
        {"linear at 12 V", linear, 12, 1.2},
        {"decibel at 1 V: -35 dB", decibel, 1, std::pow(10.0, -35.0 / 20)},
        {"decibel at 11 V: +3.89 dB", decibel, 11, std::pow(10.0, 3.8888888 / 20)},
        {"decibel below 1 V: 7.78 dB per volt", decibel, 0.5f, std::pow(10.0, -38.88888 / 20)},
        {"decibel (old) at 5 V", decibel_old, 5, std::pow(10.0, -2.5)},
        {"decibel (old) at 1 V", decibel_old, 1, std::pow(10.0, -4.0 - 3 * 0.5)},
        {"a response without a curve is exponential", 9, 5, (std::exp(1.5) - 1) / (std::exp(3.0) - 1)},
        {"the last 10 mV fade to 0", linear, 0.005f, 0.0005 * 0.5},
        {"0 V", exponential, 0, 0},
        {"below 0 V", linear, -3, 0},
        {"not a number counts as 0", decibel, NAN, 0},
    };
    for (const auto& c : cases) {
        const float g = vca_gain(c.volts * 0.1f, c.response);
        // The tolerance is absolute for gains up to 1 and relative above that.
        EXPECT_NEAR(g, c.gain, 1e-4 * std::max(1.0, c.gain)) << c.name;
    }
    // The four curves meet at 10 V, so switching the response there leaves the level alone.
    for (int16_t r : {decibel_old, exponential, linear, decibel})
        EXPECT_FLOAT_EQ(vca_gain(1.0f, r), 1.0f) << "10 V, response " << r;
    EXPECT_EQ(vca_gain(1e-30f, decibel_old), 0.0f); // no denormal gains
}

// Runs the four responses with a constant and with a streaming volume, as both must give the same
// unchanged signal.
TEST(VcaModule, TenVoltsIsGainOneInEveryResponseStaticOrStreaming) {
    for (const char* response : {"0", "1", "2", "3"}) {
        for (const bool streaming : {false, true}) {
            level_rig<ug_vca> r;
            r.feed_stream(ug_vca::pn_signal, wobble);
            if (streaming)
                r.feed_stream(ug_vca::pn_volume, [](uint32_t) { return 1.0f; });
            else
                r.feed(ug_vca::pn_volume, 1.0f);
            r.start({ug_vca::pn_output}, {{ug_vca::pn_response, response}});
            r.run(256);
            // The odd stride visits samples 1, 18, 35 and 52, which fall on all four positions
            // within a group of four.
            for (uint32_t t = 1; t < 256; t += 17)
                ASSERT_FLOAT_EQ(r.out()[t], wobble(t))
                    << "response " << response << (streaming ? " streaming" : "");
        }
    }
}

// A streaming volume is read through the curve four samples at a time; every
// sample must be the one-at-a-time read (the exact curve above 10 V), at any
// position in the block and for the awkward values.
TEST(VcaModule, AStreamingVolumeReadsItsCurveAtEverySample) {
    // Includes both zeros, a negative value, a value that is not a number, infinity, and the
    // neighbours of 1.0 (10 V), where the reading changes from the table to the exact curve.
    const float volumes[] = {0.5f,     -0.0f, 0.0f,  -0.25f,       NAN,  1e-4f, 0.3f, 0.99999994f,
                             1.0f,     1.0001f, 1.5f, INFINITY,   0.75f, 2e-3f, 0.125f};
    // There are 15 values. As 15 and 4 have no common factor, each value meets every position in a
    // group of four within 60 samples.
    constexpr int n = sizeof volumes / sizeof volumes[0]; // not a multiple of 4
    const auto volume = [&](uint32_t t) { return volumes[t % n]; };
    // The offset keeps the signal between 0.2 and 0.8. It is never 0, so a wrong gain cannot hide
    // behind a zero product.
    const auto signal = [](uint32_t t) { return 0.5f + wobble(t); };
    // The linear response is left out, as the expected value below is read from one of these three
    // tables.
    for (const int16_t response : {level_curves::decibel_old, level_curves::exponential, level_curves::decibel}) {
        SCOPED_TRACE(response);
        level_rig<ug_vca> r;
        r.feed_stream(ug_vca::pn_signal, signal);
        r.feed_stream(ug_vca::pn_volume, volume);
        // A named string, so that the pointer passed to start() stays valid during the call.
        const std::string text = std::to_string(response);
        r.start({ug_vca::pn_output}, {{ug_vca::pn_response, text.c_str()}});
        // 199 samples: three stretches of 64 and a remainder of 7, which is not a multiple of 4
        // and so leaves single samples at the end.
        r.run(3 * 64 + 7);
        // Fetched through the module under test, so the expected values are read from the table
        // that belongs to it.
        const ULookup& table = *(response == level_curves::exponential ? level_curves::exponential_table(*r.m)
                                 : response == level_curves::decibel    ? level_curves::decibel_table(*r.m)
                                                                        : level_curves::decibel_old_table(*r.m));
        ASSERT_EQ(r.out().size(), 3u * 64 + 7);
        for (uint32_t t = 0; t < r.out().size(); ++t) {
            const float v = volume(t);
            // A value that is not a number fails the comparison and goes to the table, as does
            // exactly 1.0; 1.0001, 1.5 and infinity take the exact curve.
            const float g = v > 1.0f ? level_curves::vca_gain(v, response) : table.GetValueInterpolated(v);
            const float want = g * signal(t);
            // Compares the bits, since == would accept -0 for 0 and reject a result that is not a
            // number even when it is the expected one.
            ASSERT_EQ(std::memcmp(&r.out()[t], &want, 4), 0) << "sample " << t << ": " << r.out()[t] << " not " << want;
        }
    }
}

// When either input is a constant that silences the output, the other one may go on streaming, yet
// the module must announce a static 0 and leave the run list.
TEST(VcaModule, ASilentStaticInputMakesAStaticZeroAndTheModuleRests) {
    // The signal and volume numbers count only where the matching flag is false; a streaming input
    // takes its generator instead.
    const struct {
        const char* name;
        bool signal_streams;
        float signal;
        bool volume_streams;
        float volume;
        const char* response;
    } cases[] = {
        {"0 V volume, streaming signal", true, 0, false, 0.0f, "1"},
        {"negative volume, decibel", true, 0, false, -0.2f, "3"},
        {"volume not a number", true, 0, false, NAN, "2"},
        {"0 V signal, streaming volume", false, 0.0f, true, 0, "1"},
    };
    for (const auto& c : cases) {
        level_rig<ug_vca> r;
        if (c.signal_streams)
            r.feed_stream(ug_vca::pn_signal, wobble);
        else
            r.feed(ug_vca::pn_signal, c.signal);
        if (c.volume_streams)
            r.feed_stream(ug_vca::pn_volume, [](uint32_t t) { return 0.5f + wobble(t); });
        else
            r.feed(ug_vca::pn_volume, c.volume);
        r.start({ug_vca::pn_output}, {{ug_vca::pn_response, c.response}});
        r.run(512);
        EXPECT_EQ(r.outs[0]->last_state(), ST_STATIC) << c.name;
        EXPECT_EQ(r.out().back(), 0.0f) << c.name;
        // No longer linked means that the engine has stopped calling the module, which is the
        // saving this path exists for.
        EXPECT_FALSE(r.rig.engine.IsLinked(r.m)) << c.name;
    }
}

// Unlike the decibel response with a negative volume, linear does not go to rest here: the samples
// are 0 but the output stays in ST_RUN.
TEST(VcaModule, LinearWithANegativeStaticVolumeStreamsZeros) {
    level_rig<ug_vca> r;
    r.feed_stream(ug_vca::pn_signal, wobble);
    r.feed(ug_vca::pn_volume, -0.3f);
    r.start({ug_vca::pn_output}, {{ug_vca::pn_response, "2"}});
    r.run(256);
    EXPECT_EQ(r.outs[0]->last_state(), ST_RUN);
    EXPECT_EQ(r.out().back(), 0.0f);
}

TEST(VcaModule, AResponseWithoutACurveStreamsAsExponential) {
    auto run_with = [](const char* response) {
        level_rig<ug_vca> r;
        r.feed_stream(ug_vca::pn_signal, [](uint32_t) { return 0.5f; });
        r.feed_stream(ug_vca::pn_volume, [](uint32_t t) { return 0.5f + wobble(t); });
        r.start({ug_vca::pn_output}, {{ug_vca::pn_response, response}});
        r.run(512);
        return r.out();
    };
    const std::vector<float> exponential = run_with("1");
    // Exact equality over all 512 samples: response 9 has to go through the same reading as
    // response 1, not merely come close to it.
    EXPECT_EQ(run_with("9"), exponential);
    // Ties the shared result to the real curve, as two equally wrong runs would also match. At
    // sample 100 the volume is about 0.212, the gain about 0.0467 and the output about 0.0233.
    EXPECT_NEAR(exponential[100], 0.5 * level_curves::vca_gain(0.5f + wobble(100), 1), 1e-4);
}

// With both audio inputs constant the module has nothing to stream, so a change of the response
// has to bring about a new output value by itself.
TEST(VcaModule, AChangeOfTheCurveWithStaticInputsIsAnnounced) {
    level_rig<ug_vca> r;
    r.feed(ug_vca::pn_signal, 0.5f);
    r.feed(ug_vca::pn_volume, 0.5f);
    auto* response = new value_source(DT_ENUM);
    // The plugs have to be made before get_plug(0) is used to connect the source two lines down.
    make_plugs(*response, r.rig.engine);
    r.rig.root.add_module(response);
    connect_plugs(response->get_plug(0), r.m->get_plug(ug_vca::pn_response));
    // Set before the start, so the first run uses the linear curve: 0.5 * 0.5 = 0.25.
    response->set(0, 2);
    r.start({ug_vca::pn_output});
    r.run(512);
    EXPECT_FLOAT_EQ(r.out().back(), 0.25f); // linear
    // The last state is already static here, so only a longer list of states can prove that the
    // change was announced.
    const size_t announced = r.outs[0]->states.size();
    response->set(r.rig.engine.now(), 1);
    r.run(512);
    // The exponential gain at 5 V is about 0.182, so the output drops from 0.25 to about 0.091.
    EXPECT_NEAR(r.out().back(), 0.5 * level_curves::vca_gain(0.5f, 1), 1e-6);
    ASSERT_GT(r.outs[0]->states.size(), announced);
    EXPECT_EQ(r.outs[0]->last_state(), ST_STATIC);
}

// --- pan and cross-fade ----------------------------------------------------------

TEST(PanModule, LawsAtTheCentreStaticAndStreaming) {
    // Law 0 gives the halves of a sum of 1. Laws 1 and 2 both give about 0.7071, whose squares add
    // up to 1, so at the centre these two look alike.
    const struct {
        const char* law;
        float each;
    } cases[] = {{"0", 0.5f}, {"1", std::sin(3.14159265f / 4)}, {"2", std::sqrt(0.5f)}};
    for (const auto& c : cases) {
        for (const bool streaming : {false, true}) {
            level_rig<ug_pan> r;
            // A full input and a volume of 10 V both act as a factor of 1, so each output shows
            // the law's own factor.
            r.feed(ug_pan::pn_input, 1.0f);
            if (streaming)
                r.feed_stream(ug_pan::pn_pan, [](uint32_t) { return 0.0f; });
            else
                r.feed(ug_pan::pn_pan, 0.0f);
            r.feed(ug_pan::pn_volume, 1.0f);
            r.start({ug_pan::pn_left_out, ug_pan::pn_right_out}, {{ug_pan::pn_fade_law, c.law}});
            r.run(256);
            EXPECT_NEAR(r.out(0).back(), c.each, 1e-4) << "law " << c.law << (streaming ? " streaming" : "");
            EXPECT_NEAR(r.out(1).back(), c.each, 1e-4) << "law " << c.law << (streaming ? " streaming" : "");
        }
    }
}

// The pan values -0.9 and 2.0 lie beyond the range and must give the same result as -0.5 and 0.5,
// with the far side at 0 under all three laws.
TEST(PanModule, PanBeyondFiveVoltsIsFullLeftOrRight) {
    const struct {
        float pan;
        float left, right;
    } cases[] = {{-0.5f, 1, 0}, {-0.9f, 1, 0}, {0.5f, 0, 1}, {2.0f, 0, 1}};
    for (const char* law : {"0", "1", "2"}) {
        for (const auto& c : cases) {
            level_rig<ug_pan> r;
            r.feed(ug_pan::pn_input, 1.0f);
            r.feed(ug_pan::pn_pan, c.pan);
            r.feed(ug_pan::pn_volume, 1.0f);
            r.start({ug_pan::pn_left_out, ug_pan::pn_right_out}, {{ug_pan::pn_fade_law, law}});
            r.run(128);
            EXPECT_NEAR(r.out(0).back(), c.left, 1e-6) << law << " " << c.pan;
            EXPECT_NEAR(r.out(1).back(), c.right, 1e-6) << law << " " << c.pan;
        }
    }
}

TEST(PanModule, VolumeTenVoltsIsUnityAndZeroVoltsRestsSilent) {
    for (const float volume : {1.0f, 0.0f}) {
        level_rig<ug_pan> r;
        r.feed_stream(ug_pan::pn_input, wobble);
        // Full left, so the left output carries volume times signal and the right one is silent at
        // either volume.
        r.feed(ug_pan::pn_pan, -0.5f);
        r.feed(ug_pan::pn_volume, volume);
        r.start({ug_pan::pn_left_out, ug_pan::pn_right_out}, {{ug_pan::pn_fade_law, "0"}});
        r.run(512);
        EXPECT_FLOAT_EQ(r.out(0)[300], volume * wobble(300)) << volume;
        EXPECT_EQ(r.out(1)[300], 0.0f) << volume;
        // At 10 V the streaming input keeps the module running; at 0 V it may rest although that
        // input still streams.
        EXPECT_EQ(r.rig.engine.IsLinked(r.m), volume != 0.0f) << volume;
    }
    // A streaming volume above 10 V follows the exact decibel curve.
    level_rig<ug_pan> r;
    r.feed(ug_pan::pn_input, 1.0f);
    r.feed(ug_pan::pn_pan, 0.5f);
    // 1.1 is 11 V, one volt above unity, which gives +3.89 dB or a factor of about 1.565. The pan
    // is full right, so the right output shows this factor alone.
    r.feed_stream(ug_pan::pn_volume, [](uint32_t) { return 1.1f; });
    r.start({ug_pan::pn_left_out, ug_pan::pn_right_out});
    r.run(128);
    EXPECT_NEAR(r.out(1).back(), std::pow(10.0, 3.8888888 / 20), 1e-4);
}

TEST(CrossFadeModule, PlusFiveVoltsIsInputAAndMinusFiveIsInputB) {
    for (const char* law : {"0", "1", "2"}) {
        for (const float mix : {0.5f, -0.5f}) {
            level_rig<ug_cross_fade> r;
            r.feed_stream(ug_cross_fade::pn_input_a, wobble);
            // At sample 200 input A is about -0.163, well away from this 0.25, so swapped inputs
            // cannot pass.
            r.feed(ug_cross_fade::pn_input_b, 0.25f);
            r.feed(ug_cross_fade::pn_mix, mix);
            r.start({ug_cross_fade::pn_signal_out}, {{ug_cross_fade::pn_fade_law, law}});
            r.run(256);
            EXPECT_NEAR(r.out()[200], mix > 0 ? wobble(200) : 0.25f, 1e-6) << law << " " << mix;
        }
    }
}

TEST(CrossFadeModule, AStreamingMixStreamsTheOutputWhileBothInputsAreStatic) {
    for (const char* law : {"0", "1"}) {
        level_rig<ug_cross_fade> r;
        r.feed(ug_cross_fade::pn_input_a, 1.0f);
        r.feed(ug_cross_fade::pn_input_b, -1.0f);
        rig_source* mix = r.feed_stream(ug_cross_fade::pn_mix, [](uint32_t t) { return wobble(t); });
        r.start({ug_cross_fade::pn_signal_out}, {{ug_cross_fade::pn_fade_law, law}});
        r.run(256);
        EXPECT_EQ(r.outs[0]->last_state(), ST_RUN) << law;
        // Two samples from different points of the sine must differ, which rules out an output
        // that says ST_RUN but stands still.
        EXPECT_NE(r.out()[100], r.out()[120]) << law;
        if (std::string(law) == "0") {
            // With law 0 the weights are 0.5 + mix for A and 0.5 - mix for B. Inputs of 1 and -1
            // then leave 2 * mix, about -0.575 at sample 100.
            EXPECT_NEAR(r.out()[100], 2.0f * wobble(100), 1e-5);
        }
        // A static mix again: the output is announced static with its new value.
        mix->set_value(r.rig.engine.now(), 0.5f);
        r.run(256);
        EXPECT_EQ(r.outs[0]->last_state(), ST_STATIC) << law;
        EXPECT_FLOAT_EQ(r.out().back(), 1.0f) << law;
        // With all inputs constant again, the module leaves the run list after announcing the
        // value.
        EXPECT_FALSE(r.rig.engine.IsLinked(r.m)) << law;
    }
}

TEST(CrossFadeModule, AStaticMixChangeWithStaticInputsIsAnnounced) {
    level_rig<ug_cross_fade> r;
    r.feed(ug_cross_fade::pn_input_a, 1.0f);
    r.feed(ug_cross_fade::pn_input_b, 0.0f);
    rig_source* mix = r.feed(ug_cross_fade::pn_mix, 0.5f);
    r.start({ug_cross_fade::pn_signal_out}, {{ug_cross_fade::pn_fade_law, "0"}});
    r.run(256);
    ASSERT_FLOAT_EQ(r.out().back(), 1.0f);
    mix->set_value(r.rig.engine.now(), 0.0f);
    // Read before the next run, so it equals the time just given to set_value, and the
    // announcement must carry exactly this time.
    const uint32_t change = r.rig.engine.now();
    r.run(256);
    // The centre of law 0 takes half of each input: 0.5 * 1 + 0.5 * 0.
    EXPECT_FLOAT_EQ(r.out().back(), 0.5f);
    EXPECT_EQ(r.outs[0]->states.back().time, change);
    EXPECT_EQ(r.outs[0]->last_state(), ST_STATIC);
}

} // namespace
