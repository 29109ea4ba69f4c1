/*
 * Checks the controller value helpers, the controller name table and the list text built from the
 * same numbers. Values have 14 bits: seven high, seven low, and each setter must replace one half
 * only. The name table must be built before a name is looked up, so NameTable calls the builder
 * itself.
 */
#include "engine/midi_controllers.h"

#include "engine/it_enum_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MidiControllers, FourteenBitHelpersKeepTheOtherHalf) {
    struct step {
        int16_t start;
        bool msb;
        int byte;
        int16_t expected;
    };
    // For example 0x007F with high byte 1 gives (1 << 7) | 0x7F = 0x00FF, so the low half
    // survives.
    const step steps[] = {
        {0x007F, true, 1, 0x00FF},
        {0x3FFF, false, 0, 0x3F80},
        {0x0000, true, 127, 0x3F80},
        {0x3F80, false, 127, 0x3FFF},
        // A byte wider than seven bits never reaches the high part.
        {0x1234, false, 0x1FF, static_cast<int16_t>((0x1234 & 0x3F80) | 0x7F)},
    };
    for (const step& s : steps) {
        int16_t v = s.start;
        int16_t* at = s.msb ? set_controller_msb(v, s.byte) : set_controller_lsb(v, s.byte);
        EXPECT_EQ(v, s.expected) << s.start << (s.msb ? " msb " : " lsb ") << s.byte;
        EXPECT_EQ(at, &v);
    }
    // 16256 is 127 << 7, so a high byte of 127 alone gives 1.0; with the low half full, 16383 /
    // 16256 goes slightly above 1.
    EXPECT_EQ(controller_value_to_float(16256), 1.0f);
    EXPECT_NEAR(controller_value_to_float(16383), 1.0078f, 1e-4f);
    EXPECT_EQ(controller_value_to_float(0), 0.0f);
}

TEST(MidiControllers, NameTable) {
    build_controller_names();
    build_controller_names(); // once is enough; a second call changes nothing
    const std::pair<int, const char*> names[] = {
        {0, "0 - Bank Select"},    {3, "3"},     {33, "33 - Mod Wheel LSB"}, {98, " 98"},
        {99, "98/99 - NRPN"},      {100, "100"}, {101, "100/101 - RPN"},     {102, "102"},
        {127, "127 - Polyphonic"}, {9, "9"},     {64, "64 - Hold Pedal"},    {1, "1 - Mod Wheel"},
    };
    for (auto [n, text] : names) EXPECT_STREQ(controller_name(n).c_str(), text) << n;
    // Only seven bits index the table.
    EXPECT_EQ(controller_name(128 + 33), controller_name(33));
    // In two's complement the low seven bits of -1 are all set, hence 127.
    EXPECT_EQ(controller_name(-1), controller_name(127));
}

TEST(MidiControllers, ListTextGivesEveryItemItsControllerNumber) {
    // The list begins with an extra item of value -1, and leaves out 98 and 100, whose names are
    // joined to 99 and 101.
    std::vector<int> expected{-1};
    for (int n = 0; n < 128; ++n)
        if (n != 98 && n != 100) expected.push_back(n);
    std::vector<int> values;
    it_enum_list it(controller_list_text);
    for (it.First(); !it.IsDone(); it.Next()) values.push_back(it.CurrentItem()->value);
    EXPECT_EQ(values, expected);
}

} // namespace
