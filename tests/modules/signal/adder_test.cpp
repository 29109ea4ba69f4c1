/*
 * Checks how the adder sums static and streaming inputs, which routine it picks for them and when
 * it sleeps. The fixture wires sources into one adder, captures its output and runs the first
 * block of 16 samples, so each test starts at time 16. Tests then change a source or remove a wire
 * and compare the newest samples with sums worked out by hand.
 */
#include "modules/signal/ug_adder.h"

#include "engine/connector.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shows which routine the adder runs.
class open_adder : public ug_adder {
public:
    ug_base* create_instance() override { return new open_adder; }
    bool runs(void (open_adder::*r)(int, int)) const {
        // The cast turns the derived class's member pointer into the type of the stored routine,
        // so the two can be compared.
        return get_process() == static_cast<process_routine>(r);
    }
    using ug_adder::process_sum;
    using ug_adder::process_sum_offset;
};

// Steps of 0.125 are exact in a float, so a ramp with nothing added can be compared for equality.
float ramp(uint32_t t) {
    return 0.125f * static_cast<float>(t);
}

// Sources into one adder, its output captured; the first block run.
struct FloatAdder : ::testing::Test {
    module_rig rig{16};
    open_adder* adder = nullptr;
    rig_capture* out = nullptr;
    std::vector<rig_source*> sources;

    // One source per value; the one at index streaming streams the ramp.
    void make(std::vector<float> values, int streaming = -1) {
        adder = &rig.add(new open_adder);
        for (size_t i = 0; i < values.size(); ++i) {
            // The value given for the streaming index is not used; it only keeps the indices of
            // values and sources aligned.
            rig_source& s = static_cast<int>(i) == streaming ? rig.stream(ramp) : rig.constant(values[i]);
            rig.connect(s, 0, *adder, ug_adder::pn_in);
            sources.push_back(&s);
        }
        out = &rig.capture(*adder, ug_adder::pn_out);
        rig.run(16);
    }
    // Needs at least 16 captured samples. The runs need not be whole blocks: 5 and then 11 samples
    // also fill it.
    std::vector<float> last_block() const { return {out->samples.end() - 16, out->samples.end()}; }
};

TEST_F(FloatAdder, WithoutInputsItOutputsZeroAnnouncedStaticAndSleeps) {
    make({});
    EXPECT_EQ(last_block(), std::vector<float>(16, 0.0f));
    EXPECT_EQ(out->last_state(), ST_STATIC);
    rig.run(16);
    EXPECT_FALSE(rig.engine.IsLinked(adder));
}

TEST_F(FloatAdder, StaticInputsAreOneOffsetOnTheStreamingOne) {
    make({0.1f, 0.2f, 0.0f}, 2); // 1 V, 2 V and a ramp
    EXPECT_TRUE(adder->runs(&open_adder::process_sum_offset));
    EXPECT_EQ(out->last_state(), ST_RUN);
    std::vector<float> got = last_block();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[static_cast<size_t>(i)], 0.3f + ramp(i), 1e-6f);

    // A static input changes within the block: the offset moves at its time.
    rig.run(5);
    // The change comes at time 21, which is index 5 of the block from 16 to 31. Index 4 still has
    // the offset 0.1 + 0.2 = 0.3, index 5 has 0.4 + 0.2 = 0.6.
    sources[0]->set_value(rig.now(), 0.4f);
    rig.run(11);
    got = last_block();
    EXPECT_NEAR(got[4], 0.3f + ramp(20), 1e-5f);
    EXPECT_NEAR(got[5], 0.6f + ramp(21), 1e-5f);
    EXPECT_NEAR(adder->static_sum(), 0.6f, 1e-6f);
}

TEST_F(FloatAdder, AllStaticGivesTheirSumThenSleepsUntilAnInputMoves) {
    make({0.1f, 0.2f, -0.05f});
    for (float v : last_block()) EXPECT_NEAR(v, 0.25f, 1e-6f);
    EXPECT_EQ(out->last_state(), ST_STATIC);
    rig.run(16); // the countdown ran out during the first block
    EXPECT_FALSE(rig.engine.IsLinked(adder));
    EXPECT_TRUE(adder->waiting);

    // The new stream must wake the adder at time 32. Its old 0.2 leaves the offset, so 0.1 - 0.05
    // = 0.05 remains and the first sample is 0.05 + 4 = 4.05.
    sources[1]->set_stream(rig.now(), ramp);
    rig.run(16);
    std::vector<float> got = last_block();
    EXPECT_NEAR(got[0], 0.05f + ramp(32), 1e-5f);
    EXPECT_NEAR(got[15], 0.05f + ramp(47), 1e-5f);
    EXPECT_EQ(out->last_state(), ST_RUN);
}

// 0.25 and -0.25 cancel exactly, so no offset is left and the output equals the ramp bit for bit.
TEST_F(FloatAdder, StaticInputsSummingToZeroUseThePlainSum) {
    make({0.25f, -0.25f, 0.0f}, 2);
    EXPECT_TRUE(adder->runs(&open_adder::process_sum));
    std::vector<float> got = last_block();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], ramp(i));
}

TEST_F(FloatAdder, RemovingAWireDropsItsEntryAndState) {
    make({0.1f, 0.2f});
    const InputArray_Float& in = adder->inputs();
    ASSERT_EQ(in.count(), 2);
    // An input's key is the address of its source's data, which shows that the entry left after
    // the removal is the second source's.
    const void* kept = sources[1]->get_plug(0)->data;
    connector* first = adder->get_plug(ug_adder::pn_in)->connectors.front();
    first->Disconnect();
    delete first;
    ASSERT_EQ(in.count(), 1);
    EXPECT_EQ(in.states.size(), 1u);
    EXPECT_EQ(in.key(0), kept);
    EXPECT_THROW(in.key(1), std::out_of_range);
}

} // namespace
