// Lookup tables, the per-instance store of shared tables and the sinc kernel.

#include "ug_doubles_fixture.h"

#include "engine/LookupTable.h"
#include "engine/shared_lookup_store.h"
#include "engine/sinc_interpolation_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(LookupTables, SetValueFlushesTinyValuesOnly) {
    ULookup t;
    t.SetSize(5);
    const float in[] = {1e-21f, -1e-21f, 1e-19f, -1e-19f, 0.0f};
    const float want[] = {0.0f, 0.0f, 1e-19f, -1e-19f, 0.0f};
    for (int i = 0; i < 5; ++i) t.SetValue(i, in[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.GetValue(i), want[i]) << i;
}

TEST(LookupTables, SetSizeReplacesEntries) {
    ULookup_Integer t;
    t.SetSize(3);
    t.SetValue(2, 4294967295u); // increments use all 32 bits
    EXPECT_EQ(t.GetValue(2), 4294967295u);
    t.SetSize(514);
    EXPECT_EQ(t.size, 514);
    t.SetSize(-4);
    EXPECT_EQ(t.size, 0);
}

TEST(LookupTables, InterpolatedReadAtFiveTwelveTimesXClampedToTheTable) {
    ULookup t;
    t.SetSize(514);
    for (int i = 0; i < 514; ++i) t.SetValue(i, static_cast<float>(i * i)); // not linear: shows the lerp
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        float x, want;
    } cases[] = {
        {0.0f, 0.0f},
        {0.5f, 65536.0f},             // entry 256
        {1.5f / 512.0f, 2.5f},        // halfway between entries 1 and 4
        {1.0f, 262144.0f},            // entry 512
        {512.5f / 512.0f, 262656.5f}, // between 512 and 513: still inside
        {-0.25f, 0.0f},               // negative reads entry 0
        {-0.0f, 0.0f},                // so does a negative zero
        {nan, 0.0f},                  // not a number reads entry 0
        {-nan, 0.0f},                 //
        {2.0f, 263169.0f},            // past the table: the last entry
        {inf, 263169.0f},             //
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(t.GetValueInterpolated(c.x), c.want) << c.x;

    ULookup tiny;
    EXPECT_EQ(tiny.GetValueInterpolated(0.5f), 0.0f); // no entries at all
    tiny.SetSize(1);
    tiny.SetValue(0, 3.0f);
    EXPECT_EQ(tiny.GetValueInterpolated(0.5f), 3.0f);
}

TEST(LookupTables, StoreHandsOutOneTablePerNameAndClearsTheMarkOnAKeyChange) {
    shared_lookup_store store;
    ULookup_Integer* pitch = store.GetLookupTableInteger("osc pitch lookup", 44100);
    ASSERT_NE(pitch, nullptr);
    EXPECT_FALSE(pitch->filled);
    pitch->SetSize(514);
    pitch->filled = true;

    EXPECT_EQ(store.GetLookupTableInteger("osc pitch lookup", 44100), pitch);
    EXPECT_TRUE(pitch->filled); // same key: filled once

    EXPECT_EQ(store.GetLookupTableInteger("osc pitch lookup", 48000), pitch);
    EXPECT_FALSE(pitch->filled); // another rate: the same table, to refill
    pitch->filled = true;
    EXPECT_EQ(store.GetLookupTableInteger("osc pitch lookup", 48000), pitch);
    EXPECT_TRUE(pitch->filled);

    // Names are byte-wise and case-sensitive; the kinds are kept apart.
    ULookup* db = store.GetLookupTable("db Curve", -1);
    EXPECT_NE(store.GetLookupTable("DB Curve", -1), db);
    EXPECT_NE(store.GetLookupTable("db Curve - old", -1), db);
    EXPECT_NE(store.GetLookupTable("osc pitch lookup", 48000), nullptr);
    EXPECT_EQ(store.table_count(), 5);
}

// Two instances: each application keeps its own list, so a second instance at
// another rate never unfills the first one's table.
TEST(LookupTables, InstancesKeepTheirOwnTables) {
    test_application app1, app2;
    QvAudioMaster e1(&app1), e2(&app2);
    recording_module m1, m2, m1b;
    m1.set_engine(&e1);
    m1b.set_engine(&e1);
    m2.set_engine(&e2);

    ULookup_Integer *t1 = nullptr, *t1b = nullptr, *t2 = nullptr;
    m1.get_shared_lookup_integer("osc pitch lookup", t1, 44100);
    ASSERT_NE(t1, nullptr);
    t1->filled = true;
    m2.get_shared_lookup_integer("osc pitch lookup", t2, 48000);
    EXPECT_NE(t2, t1);
    EXPECT_TRUE(t1->filled);
    m1b.get_shared_lookup_integer("osc pitch lookup", t1b, 44100);
    EXPECT_EQ(t1b, t1);
    EXPECT_EQ(app1.tables.table_count(), 1);

    // An engine without an application keeps tables of its own.
    QvAudioMaster bare(nullptr);
    recording_module m3;
    m3.set_engine(&bare);
    ULookup* own = nullptr;
    m3.get_shared_lookup("db Curve", own, -1);
    ASSERT_NE(own, nullptr);
    ULookup* again = nullptr;
    m3.get_shared_lookup("db Curve", again, -1);
    EXPECT_EQ(again, own);
}

TEST(LookupTables, SincKernelPhasesSumToOneAndShiftByOneTap) {
    test_application app;
    QvAudioMaster engine(&app);
    recording_module m;
    m.set_engine(&engine);
    ULookup* t = m.get_sinc_interpolation_table();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->filled);
    EXPECT_EQ(t->size, 320);
    ULookup* shared = nullptr;
    m.get_shared_lookup("Sine-C Interpolation", shared, -1);
    EXPECT_EQ(shared, t);
    EXPECT_EQ(m.get_sinc_interpolation_table(), t);

    for (int j = 0; j < sinc_interpolation_phases; ++j) {
        double sum = 0;
        for (int k = 0; k < 8; ++k) {
            const float v = t->GetValue(8 * j + k);
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_FALSE(v != 0.0f && std::fabs(v) < std::numeric_limits<float>::min()) << "denormal";
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << "phase " << j;
    }
    // Phase 0 passes the centre tap (3), phase 32 the next one (4).
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(t->GetValue(k), k == 3 ? 1.0f : 0.0f, 1e-6f) << k;
        EXPECT_NEAR(t->GetValue(256 + k), k == 4 ? 1.0f : 0.0f, 1e-6f) << k;
    }
    // Half a sample: taps 3 and 4 are equally near, the kernel is symmetric.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(t->GetValue(128 + k), t->GetValue(128 + 7 - k), 1e-6f) << k;
    EXPECT_NEAR(t->GetValue(128 + 3), 0.61f, 0.005f); // cos^2(pi/16) sinc(1/2), normalised
    EXPECT_LT(t->GetValue(128 + 2), 0.0f);            // first side lobe
}

} // namespace
