// The curve tables the library carries (computed when it was built) and the
// tables filled from them must be, bit for bit, what the curves' formulas
// give when evaluated here entry by entry.

#include "../module_rig_fixture.h"

#include "engine/LookupTable.h"
#include "modules/signal/ug_filter_sv.h"
#include "modules/signal/ug_oscillator2.h"
#include "modules/signal/ug_pan.h"
#include "modules/signal/ug_vca.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

// Indexes run from 0 to 513. With a step of 1/512, entry 512 sits exactly at 1.0 and entry 513 one
// step past it.
constexpr int size = 514;
constexpr double step = 0.001953125;

// Copies the representation instead of comparing values, so +0 and -0 count as different and a
// one-bit rounding difference shows.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// As ULookup::SetValue stores it.
float stored(double v) {
    // The narrowing to float comes first, so the 1e-20 cutoff judges the rounded value that is
    // kept.
    auto f = static_cast<float>(v);
    return f != 0.0f && std::fabs(f) < 1e-20f ? 0.0f : f;
}

double decibel(int i) {
    if (i == 0) return 0.0;
    // Entry 512 gives d = 0 and so 1.0. Entries 1 to 51 fall below -3.5, where the next line
    // doubles the slope; both pieces meet at -3.5, so there is no jump.
    double d = (i * step - 1.0) * 3.8888888;
    if (d < -3.5) d = (d + 3.5) * 2.0 - 3.5;
    return std::pow(10.0, d * 0.5);
}

// Entry 512 gives a = 0 and so 1.0. The slope triples below -40, which covers entries 1 to 102.
// Entry 0 is forced to 0 because the power itself never reaches it.
double decibel_old(int i) {
    if (i == 0) return 0.0;
    double a = i * 0.09765625 - 50.0;
    if (a < -40.0) a = (a + 40.0) * 3.0 - 40.0;
    return std::pow(10.0, a * 0.1);
}

double exponential(int i) {
    // Dividing by 1 - exp(-3) pins the ends: entry 0 gives 0, entry 256 about 0.18 and entry 512
    // gives 1.
    return 1.0 - (1.0 - std::exp(-3.0 * (1.0 - i * step))) / (1.0 - std::exp(-3.0));
}

// A failed ASSERT leaves only this helper, so the caller goes on to its next table. The null,
// filled and size checks come first because the loop relies on all three.
void expect_float_table(const ULookup* t, const std::function<float(int)>& want) {
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->filled);
    ASSERT_EQ(t->size, size);
    for (int i = 0; i < size; ++i) ASSERT_EQ(bits(t->GetValue(i)), bits(want(i))) << "entry " << i;
}

} // namespace

TEST(CurveTables, LevelSvAndPitchTablesEqualTheirFormulasAtEveryRate) {
    for (const double fs : {44100.0, 48000.0, 22050.0}) {
        SCOPED_TRACE(fs);
        module_rig rig(64, fs);
        for (ug_base* m : {static_cast<ug_base*>(new ug_vca), static_cast<ug_base*>(new ug_pan),
                           static_cast<ug_base*>(new ug_filter_sv), static_cast<ug_base*>(new ug_oscillator2)}) {
            rig.add(m);
            rig.constant(0.0f, *m, 0);
        }
        rig.start();
        // Tables that depend on the sample rate are looked up by the rate as a whole number, the
        // others by -1.
        const auto key = static_cast<int32_t>(fs);
        shared_lookup_store& tables = rig.app.tables;
        {
            SCOPED_TRACE("exponential");
            expect_float_table(tables.GetLookupTable("UVCA Trunc Exp Curve", -1),
                               [](int i) { return stored(exponential(i)); });
        }
        {
            SCOPED_TRACE("decibel");
            expect_float_table(tables.GetLookupTable("db Curve", -1), [](int i) { return stored(decibel(i)); });
        }
        {
            SCOPED_TRACE("decibel (old)");
            expect_float_table(tables.GetLookupTable("db Curve - old", -1),
                               [](int i) { return stored(decibel_old(i)); });
        }
        {
            SCOPED_TRACE("square root");
            expect_float_table(tables.GetLookupTable("Equal Power Curve", -1),
                               [](int i) { return stored(std::sqrt(i * step)); });
        }
        {
            SCOPED_TRACE("sine");
            // The step is a float widened to double, so its single-precision rounding is part of
            // the expected bits.
            expect_float_table(tables.GetLookupTable("Sin Equal Power Curve", -1),
                               [](int i) { return stored(std::sin(i * double{0.0030679617f})); });
        }
        {
            SCOPED_TRACE("SV cutoff");
            expect_float_table(tables.GetLookupTable("ug_filter_sv Cutoff", key), [fs](int i) {
                // Runs from 13.75 Hz at entry 0 through 440 Hz at 256 to 14080 Hz at 512. The cap
                // at half the rate matters only at 22050 Hz, where entries from 494 on become
                // 11025 Hz.
                const double hz = std::min(440.0 * std::pow(2.0, i * 0.01953125 - 5.0), 0.5 * fs);
                return stored(6.2831855f * hz / fs);
            });
        }
        const ULookup_Integer* pitch = tables.GetLookupTableInteger("osc pitch lookup", key);
        ASSERT_TRUE(pitch->filled);
        ASSERT_EQ(pitch->size, size);
        for (int i = 0; i < size; ++i) {
            // Covers one octave: entry 0 gives 3 (3520 Hz), entry 512 gives 4 (7040 Hz). The
            // arithmetic stays in float until the result is widened, since its rounding affects
            // the increment.
            const float octaves = (static_cast<float>(i) * 0.0001953125f + 0.8f) * 10.0f - 5.0f;
            // A full cycle is 2^32, so this is the fraction of a cycle per sample; rounding
            // precedes the cast, which would otherwise truncate.
            const double inc = std::round(440.0 * std::exp2(static_cast<double>(octaves)) * 4294967296.0 / fs);
            ASSERT_EQ(pitch->GetValue(i), static_cast<uint32_t>(inc)) << "pitch entry " << i;
        }
    }
}

// A table reading constant entries never frees or writes them, and gets
// entries of its own again when it is sized.
TEST(CurveTables, ConstantEntriesAreReadInPlaceUntilTheTableIsSized) {
    static const float entries[3] = {1.0f, 2.0f, 3.0f};
    ULookup t;
    t.SetSize(2);
    // Replaces the two entries the table had just been given, and the size follows the constant
    // array.
    t.UseConstantEntries(entries, 3);
    EXPECT_EQ(t.data, entries);
    EXPECT_EQ(t.size, 3);
    // Position 1.5/512 lies midway between entries 1 and 2, hence 2.5.
    EXPECT_EQ(t.GetValueInterpolated(1.0f / 512.0f * 1.5f), 2.5f);
    ULookup moved(std::move(t));
    EXPECT_EQ(moved.data, entries);
    moved.SetSize(4);
    EXPECT_NE(moved.data, entries);
    moved.SetValue(3, 7.0f);
    EXPECT_EQ(moved.GetValue(3), 7.0f);
    EXPECT_EQ(entries[2], 3.0f);
}
