#include "modules/signal/ug_adder.h"

#include "engine/connector.h"
#include "tests/engine/container_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shows which routine the adder runs.
class open_adder : public ug_adder {
public:
    ug_base* create_instance() override { return new open_adder; }
    bool runs(void (open_adder::*r)(int, int)) const {
        return get_process() == static_cast<process_routine>(r);
    }
    using ug_adder::process_static;
    using ug_adder::process_sum;
    using ug_adder::process_sum_offset;
};

// Sources into one adder into a probe, built and opened; one block run.
struct FloatAdder : ::testing::Test {
    container_rig rig{16};
    open_adder* adder = nullptr;
    audio_probe* probe = nullptr;
    std::vector<audio_source*> sources;

    void make(std::vector<float> values, int streaming = -1) {
        adder = rig.add<open_adder>();
        probe = rig.add<audio_probe>();
        connect_plugs(adder->get_plug(0), probe->get_plug(0));
        for (size_t i = 0; i < values.size(); ++i) {
            auto* s = rig.add<audio_source>();
            s->value = values[i];
            if (static_cast<int>(i) == streaming) {
                s->streaming = true;
                s->slope = 0.125f;
            }
            connect_plugs(s->get_plug(0), adder->get_plug(1));
            sources.push_back(s);
        }
        rig.build();
        rig.run(16);
    }
    std::vector<float> last_block() const { return {probe->samples.end() - 16, probe->samples.end()}; }
};

TEST_F(FloatAdder, WithoutInputsItOutputsZeroAnnouncedStaticAndSleeps) {
    make({});
    EXPECT_EQ(last_block(), std::vector<float>(16, 0.0f));
    ASSERT_FALSE(probe->changes.empty());
    EXPECT_EQ(probe->changes.front().state, ST_STATIC);
    rig.run(16);
    EXPECT_FALSE(rig.engine.IsLinked(adder));
}

TEST_F(FloatAdder, StaticInputsAreOneOffsetOnTheStreamingOne) {
    make({0.1f, 0.2f, 0.0f}, 2); // 1 V, 2 V and a ramp
    EXPECT_TRUE(adder->runs(&open_adder::process_sum_offset));
    EXPECT_EQ(probe->changes.back().state, ST_RUN);
    std::vector<float> out = last_block();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[static_cast<size_t>(i)], 0.3f + 0.125f * i, 1e-6f);

    // A static input changes within the block: the offset moves at its time.
    sources[0]->post_function_event(rig.engine.now() + 5,
                                    [](ug_base& m) { static_cast<audio_source&>(m).set_static(0.4f); });
    rig.run(16);
    out = last_block();
    EXPECT_NEAR(out[4], 0.3f + 0.125f * 20, 1e-5f);
    EXPECT_NEAR(out[5], 0.6f + 0.125f * 21, 1e-5f);
    EXPECT_NEAR(adder->static_sum(), 0.6f, 1e-6f);
}

TEST_F(FloatAdder, AllStaticGivesTheirSumThenSleepsUntilAnInputMoves) {
    make({0.1f, 0.2f, -0.05f});
    for (float v : last_block()) EXPECT_NEAR(v, 0.25f, 1e-6f);
    EXPECT_EQ(probe->changes.back().state, ST_STATIC);
    rig.run(16); // the countdown ran out during the first block
    EXPECT_FALSE(rig.engine.IsLinked(adder));
    EXPECT_TRUE(adder->waiting);

    sources[1]->set_ramp(0.0f, 0.125f); // wakes it at once
    EXPECT_TRUE(rig.engine.IsLinked(adder));
    rig.run(16);
    std::vector<float> out = last_block();
    EXPECT_NEAR(out[0], 0.05f, 1e-6f);
    EXPECT_NEAR(out[15], 0.05f + 0.125f * 15, 1e-5f);
    EXPECT_EQ(probe->changes.back().state, ST_RUN);
}

TEST_F(FloatAdder, StaticInputsSummingToZeroUseThePlainSum) {
    make({0.25f, -0.25f, 0.0f}, 2);
    EXPECT_TRUE(adder->runs(&open_adder::process_sum));
    std::vector<float> out = last_block();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0.125f * i);
}

TEST_F(FloatAdder, RemovingAWireDropsItsEntryAndState) {
    make({0.1f, 0.2f});
    const InputArray_Float& in = adder->inputs();
    ASSERT_EQ(in.count(), 2);
    const void* kept = sources[1]->get_plug(0)->data;
    connector* first = adder->get_plug(1)->connectors.front();
    first->Disconnect();
    delete first;
    ASSERT_EQ(in.count(), 1);
    EXPECT_EQ(in.states.size(), 1u);
    EXPECT_EQ(in.key(0), kept);
    EXPECT_THROW(in.key(1), std::out_of_range);
}

} // namespace
