// The segment arrays an envelope editor hands to its envelopes: records from
// points, the refusal of an empty array, which arrays are freed, and a
// taker on another thread that never sees a freed array.

#include "engine/env_segment_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(EnvSegmentList, RecordsFromPointsRatesKindsAndTheSpareRecord) {
    const std::vector<env_point> points = {
        {1.0f, 0.01f, false}, // from 0 at 0: 100 per second
        {0.5f, 0.01f, true},  // no time: divided by 0.0001
        {0.0f, 0.51f, false},
    };
    const std::vector<env_segment> r = make_env_segments(points);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_FLOAT_EQ(r[0].rate, 100.0f);
    EXPECT_FLOAT_EQ(r[1].rate, 5000.0f);
    EXPECT_FLOAT_EQ(r[2].rate, 1.0f);
    EXPECT_EQ(r[0].kind, ENV_SEG_PLAIN);
    EXPECT_EQ(r[1].kind, ENV_SEG_SUSTAIN);
    EXPECT_EQ(r[2].kind, ENV_SEG_LAST);
    EXPECT_EQ(r[3].level, 0.0f);
    EXPECT_EQ(r[3].rate, 10.0f);
    EXPECT_EQ(r[3].kind, ENV_SEG_LAST);
    EXPECT_EQ(make_env_segments({}).size(), 1u); // the spare record alone
}

TEST(EnvSegmentList, AnEmptyArrayIsRefusedAndTakingFromAnEmptyListGivesNone) {
    env_segment_list list;
    EXPECT_EQ(list.take_newest(), nullptr);
    EXPECT_FALSE(list.append({}));
    EXPECT_EQ(list.size(), 0);
    EXPECT_TRUE(list.append({{0.5f, 1.0f, ENV_SEG_LAST}}));
    ug_env_seg_pointer* p = list.take_newest();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->reference_count.load(), 1);
    EXPECT_FALSE(list.append({}));
    EXPECT_EQ(list.take_newest(), p); // still the newest
    env_segment_list::release(p);
    env_segment_list::release(p);
    EXPECT_EQ(p->reference_count.load(), 0);
}

TEST(EnvSegmentList, FreesArraysNobodyHoldsButKeepsTheTwoNewest) {
    env_segment_list list;
    auto one = [](float level) { return std::vector<env_segment>{{level, 1.0f, ENV_SEG_LAST}}; };
    list.append(one(0.1f));
    ug_env_seg_pointer* held = list.take_newest(); // the first, held
    list.append(one(0.2f));
    list.append(one(0.3f));
    list.append(one(0.4f));
    // 0.4 and 0.3 are the two newest; 0.2 is free; 0.1 is held.
    EXPECT_EQ(list.size(), 3);
    env_segment_list::release(held);
    list.collect();
    EXPECT_EQ(list.size(), 2);
    ug_env_seg_pointer* newest = list.take_newest();
    EXPECT_EQ(newest->segments[0].level, 0.4f);
    env_segment_list::release(newest);
}

// The editor appends while an engine keeps swapping to the newest array and
// reads it: every array it reads is whole (TSan and ASan watch the frees).
TEST(EnvSegmentListThreads, AnEngineTakingArraysWhileTheEditorAppendsReadsOnlyLiveOnes) {
    env_segment_list list;
    list.append({{1.0f, 1.0f, ENV_SEG_LAST}});
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread engine([&] {
        ug_env_seg_pointer* held = nullptr;
        while (!done.load()) {
            ug_env_seg_pointer* fresh = list.take_newest();
            env_segment_list::release(held);
            held = fresh;
            const env_segment* s = held->segments.get();
            for (int i = 0; i < held->segment_count; ++i)
                if (s[i].level != static_cast<float>(held->segment_count)) bad.fetch_add(1);
        }
        env_segment_list::release(held);
    });
    for (int n = 1; n <= 3000; ++n)
        list.append(std::vector<env_segment>(static_cast<size_t>(n % 7 + 1),
                                             {static_cast<float>(n % 7 + 1), 1.0f, ENV_SEG_PLAIN}));
    done.store(true);
    engine.join();
    list.collect();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(list.size(), 2);
}

} // namespace
