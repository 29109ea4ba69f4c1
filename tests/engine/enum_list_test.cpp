/*
 * Pins down how comma-separated enum lists and "range a,b" texts are read, both through the
 * it_enum_list iterator and through free functions that take the list text directly. Lists from a
 * table go through walk(), which gathers the entries yielded, while a second iterator reports
 * count(), a figure that can differ from the number of entries. The other tests fix what a failed
 * lookup returns or leaves behind, how positions from 0 to 1 map to values, and that huge ranges
 * cost almost no processor time. No state is shared between tests.
 */
#include "engine/it_enum_list.h"

#include <cmath>
#include <climits>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {
// The processor time this thread has used, which a loaded machine does not
// stretch: walking two billion entries takes seconds of it.
double thread_seconds() {
    // The clock belongs to the calling thread, so only the difference of two readings taken on one
    // thread means anything.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct walked {
    std::vector<int> values;
    std::vector<std::string> texts;
};
// Values and texts stay parallel: element i of both vectors comes from the same entry.
walked walk(const char* list) {
    walked w;
    it_enum_list it(list);
    int expected_index = 0;
    for (it.First(); !it.IsDone(); it.Next()) {
        // The index counts entries from 0 whatever their values are: "range -1,1" has values -1,
        // 0, 1 at indexes 0, 1, 2.
        EXPECT_EQ(it.CurrentItem()->index, expected_index++) << list;
        w.values.push_back(it.CurrentItem()->value);
        w.texts.push_back(it.CurrentItem()->text.str());
    }
    return w;
}
} // namespace

TEST(EnumList, GrammarTable) {
    // An entry without a number takes the value before it plus one, and the first one starts at 0.
    // So " a = 7 , b ,c" gives 7, 8, 9, and a number may also step back, as the final "=0" does.
    struct row {
        const char* list;
        std::vector<int> values;
        std::vector<std::string> texts;
        int count;
    } rows[] = {
        {"Off,On Panel,On Module", {0, 1, 2}, {"Off", "On Panel", "On Module"}, 3},
        {"Exponential=1,Linear,Decibel,Decibel (old)=0",
         {1, 2, 3, 0},
         {"Exponential", "Linear", "Decibel", "Decibel (old)"},
         4},
        {"1 Hz=1,5 Hz=5,10 Hz=10", {1, 5, 10}, {"1 Hz", "5 Hz", "10 Hz"}, 3},
        {"<none>=-1,0 - Bank Select,1 - Mod Wheel",
         {-1, 0, 1},
         {"<none>", "0 - Bank Select", "1 - Mod Wheel"},
         3},
        // blanks around "=" and ","; the number may have leading blanks
        {" a = 7 , b ,c", {7, 8, 9}, {"a", "b", "c"}, 3},
        {"a=,b", {0, 1}, {"a", "b"}, 2},        // no number after "=" reads 0
        {"a=x,b", {0, 1}, {"a", "b"}, 2},       // malformed number reads 0
        {"=5,b", {0, 1}, {"=5", "b"}, 2},       // a leading "=" is not split
        {"a,,b", {0, 1, 2}, {"a", "", "b"}, 3}, // empty item is an entry
        {"", {}, {}, 1},                        // empty text: no entry, counts 1
        {"a,b,", {0, 1}, {"a", "b"}, 3},        // trailing comma counts one more
        {",a", {0, 1}, {"", "a"}, 1},           // leading comma is not counted
        {"range 1,4", {1, 2, 3, 4}, {"1", "2", "3", "4"}, 4},
        {"range5", {5}, {"5"}, 1},
        {"range -1,1", {-1, 0, 1}, {"-1", "0", "1"}, 3},
        {"range 10,0", {}, {}, 11},                 // reversed: counted, never yielded
        {"Range 1,2", {0, 1}, {"Range 1", "2"}, 2}, // the word is case-sensitive
    };
    for (const auto& r : rows) {
        walked w = walk(r.list);
        EXPECT_EQ(w.values, r.values) << r.list;
        EXPECT_EQ(w.texts, r.texts) << r.list;
        // count() is asked of an iterator that was never started, so it can't depend on a walk. It
        // is compared apart from the values because the two may disagree: "range 10,0" yields
        // nothing but counts 10 - 0 + 1 = 11.
        it_enum_list it(r.list);
        EXPECT_EQ(it.count(), r.count) << r.list;
    }
}

TEST(EnumList, IteratorEndState) {
    it_enum_list it("a,b");
    EXPECT_TRUE(it.IsDone()); // positioned nowhere until First
    it.First();
    it.Next();
    it.Next();
    EXPECT_TRUE(it.IsDone());
    EXPECT_EQ(it.CurrentItem()->index, -1);
    EXPECT_EQ(it.CurrentItem()->value, 2); // one above the last entry

    // A find positions the iterator by itself, even after a finished walk. One that fails leaves
    // it done, not on the entry found before.
    EXPECT_TRUE(it.find_index(1));
    EXPECT_STREQ(it.CurrentItem()->text, "b");
    EXPECT_FALSE(it.find_value(9));
    EXPECT_TRUE(it.IsDone());

    it_enum_list r("range 3,5");
    EXPECT_TRUE(r.find_value(4));
    EXPECT_EQ(r.CurrentItem()->index, 1);
    // The indexes of "range 3,5" run from 0 to 2, so 3 fails and the value is left at 5 + 1 = 6.
    EXPECT_FALSE(r.find_index(3));
    EXPECT_EQ(r.CurrentItem()->value, 6); // where a walk ends
}

TEST(EnumList, FreeFunctions) {
    const char* db = "Exponential=1,Linear,Decibel,Decibel (old)=0";
    EXPECT_EQ(enum_list_first_value("range 1,128"), 1);
    EXPECT_EQ(enum_list_last_value("range 1,128"), 128);
    it_enum_list r128("range 1,128");
    EXPECT_EQ(r128.count(), 128);
    // A range makes its text from the number itself, even outside its bounds. A plain list has no
    // text for an absent value and gives "".
    EXPECT_STREQ(enum_value_to_text("range 1,128", 200), "200");
    EXPECT_EQ(enum_list_first_value("range 10,0"), 0);
    EXPECT_EQ(enum_list_last_value("range 10,0"), 0);
    EXPECT_EQ(enum_list_last_value("range 4"), 4);
    // Last means last in the list, not largest: the values are 1, 2, 3, 0.
    EXPECT_EQ(enum_list_last_value(db), 0);
    EXPECT_EQ(enum_list_last_value(""), 0);

    EXPECT_STREQ(enum_value_to_text(db, 0), "Decibel (old)");
    EXPECT_STREQ(enum_value_to_text(db, 3), "Decibel");
    EXPECT_STREQ(enum_value_to_text(db, 9), "");
    // The result is the index divided by the count less one: value 2 sits at index 1 of 4 entries,
    // giving 1/3. An absent value counts as index -1, hence -1/3. With a single entry the divisor
    // would be 0, and the result is 0.
    EXPECT_FLOAT_EQ(enum_value_to_normalised(db, 2), 1.0f / 3);
    EXPECT_FLOAT_EQ(enum_value_to_normalised(db, 9), -1.0f / 3);
    EXPECT_EQ(enum_value_to_normalised("a", 0), 0.0f);

    EXPECT_TRUE(enum_list_has_value(db, 0));
    EXPECT_FALSE(enum_list_has_value(db, 4));
    EXPECT_EQ(enum_list_valid_value(db, 3), 3);
    // An absent value is replaced by the first entry's value, or by 0 if the list has no entries.
    EXPECT_EQ(enum_list_valid_value(db, 4), 1);
    EXPECT_EQ(enum_list_valid_value("", 4), 0);
    EXPECT_EQ(enum_list_valid_value("range 1,128", 0), 1);
}

TEST(EnumList, NormalisedToValue) {
    const char* db = "Exponential=1,Linear,Decibel,Decibel (old)=0";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values fit an index of x times the count, cut to a whole number: 0.3 * 4 = 1.2
    // picks index 1, value 2, and 0.5 * 128 = 64 picks value 65.
    struct row {
        const char* list;
        float x;
        int value;
    } rows[] = {
        {db, 0.0f, 1},
        {db, 0.3f, 2},
        {db, 0.99f, 0},
        {db, 1.0f, 0}, // lowered to the last index
        {db, 7.0f, 0},
        {db, -3.0f, 1},
        {db, nan, 1},      // clamped first
        {"", 0.5f, 0},     // empty text: no entries
        {"a,b,", 1.0f, 1}, // an index no entry has: the last entry
        {"range 10,0", 0.5f, 0},
        {"range 1,128", 1.0f, 128},
        {"range 1,128", 0.5f, 65},
        {"range 0,2000000000", 1.0f, 2000000000},
    };
    for (const auto& r : rows)
        EXPECT_EQ(enum_normalised_to_value(r.list, r.x), r.value) << r.list << " @" << r.x;
}

TEST(EnumList, SameValues) {
    // Only the values and their order matter, not the texts or whether the list is written as a
    // range.
    EXPECT_TRUE(enum_lists_same_values("a,b=5,c", "x,y=5,z"));
    EXPECT_FALSE(enum_lists_same_values("a,b,c", "a,b,c,d"));
    EXPECT_FALSE(enum_lists_same_values("a,b,c,d", "a,b,c"));
    EXPECT_FALSE(enum_lists_same_values("a,b", "a=1,b"));
    EXPECT_TRUE(enum_lists_same_values("range 0,2", "0,1,2"));
    // Neither list yields an entry, so they are equal, although count() is not 0 for an empty text
    // or a reversed range.
    EXPECT_TRUE(enum_lists_same_values("", "range 3,1"));
    EXPECT_TRUE(enum_lists_same_values("range 0,2000000000", "range 0,2000000000"));
    EXPECT_FALSE(enum_lists_same_values("range 0,2000000000", "range 0,1999999999"));
    EXPECT_FALSE(enum_lists_same_values("range 0,2000000000", "range 1,2000000000"));
}

// Huge ranges are answered without walking their entries.
TEST(EnumList, HugeRangesAreArithmetic) {
    const char* big = "range 0,2000000000";
    const double start = thread_seconds();
    it_enum_list it(big);
    EXPECT_EQ(it.count(), 2000000001);
    EXPECT_TRUE(enum_list_has_value(big, 1999999999));
    EXPECT_FALSE(enum_list_has_value(big, -1));
    // One past the upper bound is absent, so the first value, 0, comes back.
    EXPECT_EQ(enum_list_valid_value(big, 2000000001), 0);
    EXPECT_FLOAT_EQ(enum_value_to_normalised(big, 1000000000), 0.5f);
    EXPECT_EQ(enum_normalised_to_value(big, 0.5f), 1000000000);
    // The full int range has 4294967296 entries, more than an int can hold.
    it_enum_list wide("range -2147483648,2147483647");
    EXPECT_EQ(wide.count(), 2147483647); // saturates
    EXPECT_FALSE(enum_lists_same_values(big, "0,1,2"));
    EXPECT_LT(thread_seconds() - start, 1.0);
}

// The entry after 2147483647 must wrap to -2147483648. Plain signed addition would be undefined
// behaviour at this point.
TEST(EnumList, ValueAfterTheLargestWrapsLikeA32BitInt) {
    it_enum_list it("a=2147483647,b");
    it.First();
    ASSERT_FALSE(it.IsDone());
    it.Next();
    EXPECT_EQ(it.CurrentItem()->value, INT_MIN);
}
