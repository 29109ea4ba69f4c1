/*
 * Checks how a pin description is built, copied and read. A pin can come from explicit arguments
 * or from a static UTF-16 record, and both ways must end in the same flags. The remaining tests
 * cover which parts survive a copy or ForgetAddresses, how range text turns into four numbers, and
 * which value types the checkpointer accepts.
 */
#include "engine/InterfaceObject.h"

#include "framework/message_box.h"

#include <gtest/gtest.h>

TEST(PinDescription, AudioInputRule) {
    // Audio inputs gain flag 0x1 unless 0x200 is set: 0x400 becomes 0x401, while 0x200 stays as it
    // is. Outputs, parameters and inputs of other types keep their flags unchanged.
    struct row {
        int direction, datatype, flags, expected;
    } rows[] = {
        {DR_IN, DT_AUDIO, 0, 0x1},       {DR_IN, DT_AUDIO, 0x200, 0x200}, {DR_IN, DT_AUDIO, 0x1 | 0x8, 0x9},
        {DR_IN, DT_AUDIO, 0x400, 0x401}, {DR_OUT, DT_AUDIO, 0, 0},        {DR_PARAMETER, DT_AUDIO, 0, 0},
        {DR_IN, DT_ENUM, 0, 0},
    };
    for (const auto& r : rows) {
        InterfaceObject a(nullptr, pin_value_type::none, "p", r.direction, r.datatype, "", "", r.flags, "",
                          nullptr);
        EXPECT_EQ(a.GetFlags(), r.expected) << r.direction << "/" << r.datatype << "/" << r.flags;
        PinDescription rec{u"p", r.direction, r.datatype, u"", u"", r.flags};
        EXPECT_EQ(InterfaceObject(rec).GetFlags(), r.expected);
    }
}

TEST(PinDescription, FromStaticRecord) {
    // The record holds UTF-16 and the pin answers UTF-8, so the one unit 00e9 comes back as the
    // two bytes C3 A9.
    PinDescription rec{u"Smoothing \u00e9", DR_IN, DT_ENUM, u"2", u"None,Fast (4 samp),Smooth (30ms)", 0};
    InterfaceObject p(rec);
    EXPECT_STREQ(p.GetName(), "Smoothing \xc3\xa9");
    EXPECT_STREQ(p.GetDefault(), "2");
    EXPECT_STREQ(p.GetRangeText(), "None,Fast (4 samp),Smooth (30ms)");
    EXPECT_STREQ(p.GetHint(), "");
    EXPECT_EQ(p.GetDirection(), DR_IN);
    EXPECT_EQ(p.GetDatatype(), DT_ENUM);
    EXPECT_EQ(p.GetVariable(), nullptr);
    EXPECT_EQ(p.GetBufferPointer(), nullptr);
    // Null default and range texts in a record read back as empty strings, not as null.
    PinDescription null_texts{u"x", DR_OUT, DT_TEXT, nullptr, nullptr, 0};
    EXPECT_STREQ(InterfaceObject(null_texts).GetDefault(), "");
}

TEST(PinDescription, CopiesKeepTextsAndAddressesUntilForgotten) {
    float* block = nullptr;
    short value = 0;
    InterfaceObject a(&value, pin_value_type::int16, "Mode", DR_IN, DT_ENUM, "1", "a,b", 0x2, "help", &block);
    InterfaceObjectArray pins;
    // Both ways of copying are used: push_back constructs a copy, and the assignment overwrites a
    // default-made pin.
    pins.push_back(a);
    pins.emplace_back();
    pins.back() = a;
    EXPECT_STREQ(pins[1].GetHint(), "help");
    EXPECT_EQ(pins[1].GetVariable(), &value);
    EXPECT_EQ(pins[1].GetBufferPointer(), &block);
    EXPECT_TRUE(pins[1].TakesVoiceMarking());
    // Only the two addresses are cleared. The texts stay, so the pin can still be described once
    // the variable and buffer it pointed to are gone.
    pins[1].ForgetAddresses();
    EXPECT_EQ(pins[1].GetVariable(), nullptr);
    EXPECT_EQ(pins[1].GetBufferPointer(), nullptr);
    EXPECT_STREQ(pins[1].GetRangeText(), "a,b");
    const InterfaceObject& fallback = fallback_pin_description();
    EXPECT_STREQ(fallback.GetName(), "?");
    EXPECT_EQ(fallback.GetFlags(), IO_AUDIO_INPUT);
    EXPECT_STREQ(fallback.GetRangeText(), "-1");
    // Flag 0x200 on an audio input keeps 0x1 from being added, and the pin then refuses voice
    // marking.
    InterfaceObject no_marking(nullptr, pin_value_type::none, "x", DR_IN, DT_AUDIO, "", "", 0x200, "",
                               nullptr);
    EXPECT_FALSE(no_marking.TakesVoiceMarking());
}

TEST(PinDescription, ParseRange) {
    // A range needs exactly four items, parted by commas or blanks; any other count gives the
    // defaults 100, 0, 10, -0 as a whole, never a partly read range. The values are taken in the
    // order written, without sorting, so top may equal first and bottom may be negative.
    struct row {
        const char* text;
        double first, second, top, bottom;
    } rows[] = {
        {"100, 0, 5, -5", 100, 0, 5, -5},
        {"10,-10,10,-10", 10, -10, 10, -10},
        {"-100, 0, 0, -10", -100, 0, 0, -10},
        {"16,5,16,5", 16, 5, 16, 5},
        {"1 2 3 4", 1, 2, 3, 4},
        {"a,2,3,4", 0, 2, 3, 4},                             // a non-number reads 0
        {"None,Fast (4 samp),Smooth (30ms)", 100, 0, 10, 0}, // too many items
        {"1 ,2,3,4", 100, 0, 10, 0},                         // blank before a comma: an empty item
        {"1,2,3", 100, 0, 10, 0},
        {"", 100, 0, 10, 0},
        {"-1", 100, 0, 10, 0},
    };
    for (const auto& r : rows) {
        pin_range p = parse_pin_range(r.text);
        EXPECT_DOUBLE_EQ(p.first, r.first) << r.text;
        EXPECT_DOUBLE_EQ(p.second, r.second) << r.text;
        EXPECT_DOUBLE_EQ(p.top, r.top) << r.text;
        EXPECT_DOUBLE_EQ(p.bottom, r.bottom) << r.text;
    }
}

TEST(PinDescription, CheckpointerNamesUnknownTypes) {
    // Captures the log from here on, so the accepted types can be shown to log nothing and the
    // refused one exactly one line.
    qv::scoped_capture cap;
    EXPECT_TRUE(InterfaceObject::checkpointer(pin_value_type::int16));
    EXPECT_TRUE(InterfaceObject::checkpointer(pin_value_type::float64_ptr));
    EXPECT_EQ(cap.sink.count(), 0u);
    EXPECT_FALSE(InterfaceObject::checkpointer(pin_value_type::int32));
    ASSERT_EQ(cap.sink.count(), 1u);
    EXPECT_STREQ(cap.sink.last_text(), "ERROR InterfaceObject::checkpointer Unknown plug type!! int");
    // Pointer kinds are not value types, even though the checkpointer accepts some of them.
    EXPECT_FALSE(is_value_type(pin_value_type::boolean_ptr));
    EXPECT_TRUE(is_value_type(pin_value_type::float64));
}
