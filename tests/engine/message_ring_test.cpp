/*
 * Checks the byte rings that carry messages between UI and engine, and the streams that frame
 * messages in them. Written bytes stay hidden from the reader until send publishes them; a message
 * that does not fit is dropped whole and counted. An output stream puts a handle and an id in
 * front of its data, and an input stream takes values out in the same order. Everything runs on
 * the test's own thread, so the time limits show whether a call waited for room.
 */
#include "engine/helpers.h"
#include "engine/message_rings.h"
#include "engine/my_msg_que_stream.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Consecutive values from the seed, wrapping at 256, so that lost or swapped bytes show up and
// messages with different seeds can be told apart.
std::vector<unsigned char> bytes_of(int n, int seed) {
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(seed + i);
    return v;
}

// Asks for exactly what is readable, so no filler zeros get into the result.
std::vector<unsigned char> read_all(lock_free_fifo& ring) {
    std::vector<unsigned char> v(static_cast<size_t>(ring.readable()));
    ring.read(static_cast<int>(v.size()), v.data());
    return v;
}

} // namespace

TEST(EngineRing, HoldsSizeMinusOneAndDropsTheWholeMessageThatDoesNotFit) {
    int full_calls = 0;
    hooked_fifo ring(16, 3, 1);
    ring.set_hooks(nullptr, [&] { ++full_calls; });
    // Indexes run from 1 to the size, so a new ring stands at 16, which names position 0.
    EXPECT_EQ(ring.read_index(), 16);
    EXPECT_EQ(ring.write_index(), 16);
    EXPECT_EQ(ring.published_index(), 16);

    // A ring of 16 holds 15 bytes. The sixteenth is refused and the full hook runs once for it.
    auto a = bytes_of(15, 1);
    ASSERT_TRUE(ring.write(15, a.data()));
    EXPECT_TRUE(ring.send());
    unsigned char b = 99;
    EXPECT_FALSE(ring.write(1, &b));
    EXPECT_EQ(full_calls, 1);
    // This send reports the drop and also ends it: the next message starts afresh.
    EXPECT_FALSE(ring.send());
    EXPECT_EQ(ring.dropped_messages(), 1u);
    EXPECT_EQ(read_all(ring), a);

    // A message that fits only in part is taken back whole: the reader sees
    // the first message and then the third, nothing of the second.
    auto m1 = bytes_of(10, 20), m2 = bytes_of(10, 40), m3 = bytes_of(4, 60);
    ASSERT_TRUE(ring.write(10, m1.data()) && ring.send());
    EXPECT_TRUE(ring.write(3, m2.data()));
    EXPECT_FALSE(ring.write(7, m2.data() + 3));
    EXPECT_FALSE(ring.write(1, m2.data())); // the rest of a dropped message is ignored
    EXPECT_FALSE(ring.send());
    ASSERT_TRUE(ring.write(4, m3.data()) && ring.send());
    auto got = read_all(ring);
    auto want = m1;
    want.insert(want.end(), m3.begin(), m3.end());
    EXPECT_EQ(got, want);
    // Messages are counted, not refused writes: the second message had two writes refused but adds
    // only one.
    EXPECT_EQ(ring.dropped_messages(), 2u);
}

TEST(EngineRing, UnsentBytesAreInvisibleAndReadsPastThemAnswerZerosAtOnce) {
    ui_to_dsp_que ring(64);
    auto m = bytes_of(8, 1);
    ring.write(8, m.data());
    EXPECT_EQ(ring.readable(), 0);
    EXPECT_FALSE(ring.has_unread());
    unsigned char out[4] = {7, 7, 7, 7};
    auto t0 = clock_type::now();
    // The answer counts real bytes only; the rest of the buffer is zeroed. Nothing is consumed, so
    // all 8 bytes are still readable after send.
    EXPECT_EQ(ring.read(4, out), 0);
    EXPECT_LT(ms_since(t0), 50.0);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 4), std::vector<unsigned char>(4, 0));
    ring.send();
    EXPECT_EQ(ring.readable(), 8);
    unsigned char more[12];
    EXPECT_EQ(ring.read(12, more), 8);
    EXPECT_EQ(std::vector<unsigned char>(more, more + 8), m);
    EXPECT_EQ(std::vector<unsigned char>(more + 8, more + 12), std::vector<unsigned char>(4, 0));
}

TEST(EngineRing, IndexesWrapFromSizeToOneAndDataSurvivesTheWrap) {
    hooked_fifo ring(8, 0, 0);
    auto first = bytes_of(7, 1);
    ASSERT_TRUE(ring.write(7, first.data()) && ring.send()); // positions 0..6
    EXPECT_EQ(ring.write_index(), 7);
    read_all(ring);
    unsigned char x = 50;
    ASSERT_TRUE(ring.write(1, &x)); // position 7 = size - 1
    // The index after the last position is 8, not 0; the next byte lands in position 0 and moves
    // the index to 1.
    EXPECT_EQ(ring.write_index(), 8);
    unsigned char y = 51;
    ASSERT_TRUE(ring.write(1, &y)); // goes to position 0
    EXPECT_EQ(ring.write_index(), 1);
    ring.send();
    EXPECT_EQ(read_all(ring), (std::vector<unsigned char>{50, 51}));
    EXPECT_EQ(ring.read_index(), 1);

    // Many rounds of odd-sized messages across the wrap.
    for (int round = 0; round < 50; ++round) {
        // Lengths go from 1 to 7, the most a ring of 8 can hold, so the longest fits only because
        // each round empties the ring first.
        auto m = bytes_of(1 + round % 7, round);
        ASSERT_TRUE(ring.write(static_cast<int>(m.size()), m.data()) && ring.send());
        ASSERT_EQ(read_all(ring), m) << "round " << round;
    }
}

TEST(EngineRing, AMessageLargerThanTheRingIsDroppedWithoutWaiting) {
    int full_calls = 0;
    ui_to_dsp_que ring(32); // writers wait 50 x 10 ms for room
    ring.set_hooks(nullptr, [&] { ++full_calls; });
    auto big = bytes_of(40, 0);
    auto t0 = clock_type::now();
    // 40 bytes can never fit in 32, so the write fails at once. Waiting for room would take up to
    // 500 ms, well over the limit below, and calling the full hook could not help either.
    EXPECT_FALSE(ring.write(40, big.data()));
    EXPECT_FALSE(ring.send());
    EXPECT_LT(ms_since(t0), 100.0);
    EXPECT_EQ(full_calls, 0);
    EXPECT_EQ(ring.readable(), 0);
}

TEST(EngineRing, TheFullHookMayDrainTheRingOnTheWritersThread) {
    // The engine's hook for a ring that stays full: drain it right here.
    ui_to_dsp_que ring(16, 2, 1);
    std::vector<unsigned char> drained;
    int sends = 0;
    ring.set_hooks([&] { ++sends; },
                   [&] {
                       // Only sent bytes are readable, so the hook takes the first message and
                       // cannot touch the one still being written.
                       auto v = read_all(ring);
                       drained.insert(drained.end(), v.begin(), v.end());
                   });
    auto a = bytes_of(12, 1), b = bytes_of(12, 100);
    ASSERT_TRUE(ring.write(12, a.data()) && ring.send());
    // 12 of 15 bytes are taken, so this write finds no room until the hook has drained the ring,
    // and then succeeds.
    ASSERT_TRUE(ring.write(12, b.data()));
    EXPECT_TRUE(ring.send());
    EXPECT_EQ(drained, a);
    EXPECT_EQ(read_all(ring), b);
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(ring.dropped_messages(), 0u);
}

TEST(EngineRing, TheEngineToUiRingNeverWaitsAndCountsItsDrops) {
    dsp_to_ui_que ring(16);
    int full_calls = 0, sends = 0;
    ring.set_hooks([&] { ++sends; }, [&] { ++full_calls; });
    auto m = bytes_of(10, 0);
    auto t0 = clock_type::now();
    for (int i = 0; i < 20; ++i) {
        ring.write(10, m.data());
        ring.send();
    }
    EXPECT_LT(ms_since(t0), 20.0);
    // The first message takes 10 of 15 bytes, so the other 19 are refused. The send hook runs only
    // for the delivered one, the full hook once for each refusal.
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(full_calls, 19);
    EXPECT_EQ(ring.dropped_messages(), 19u);
    // Throwing away the unread message frees its room, so the ring accepts writes again.
    ring.discard_unread();
    EXPECT_FALSE(ring.has_unread());
    EXPECT_TRUE(ring.write(10, m.data()) && ring.send());
}

TEST(EngineMsgStream, HeaderIsHandleThenIdInMachineOrder) {
    ui_to_dsp_que ring(64);
    my_msg_que_output_stream s(ring, 0x01020304u, fourcc("noti"));
    s.write_int(-2);
    EXPECT_TRUE(s.send());
    auto raw = read_all(ring);
    ASSERT_EQ(raw.size(), 12u);
    int32_t words[3];
    std::memcpy(words, raw.data(), 12);
    EXPECT_EQ(static_cast<uint32_t>(words[0]), 0x01020304u);
    // The first character sits in the top byte of the integer, whatever the byte order in memory.
    EXPECT_EQ(static_cast<uint32_t>(words[1]) >> 24, static_cast<uint32_t>('n'));
    EXPECT_EQ(words[1], fourcc_to_int("noti"));
    EXPECT_EQ(words[2], -2);
}

TEST(EngineMsgStream, AStreamDestroyedUnsentTakesItsBytesBack) {
    ui_to_dsp_que ring(64);
    {
        my_msg_que_output_stream s(ring, 5, fourcc("ppc"));
        s.write_int(1);
    }
    my_msg_que_output_stream t(ring, 6, fourcc("refr"));
    ASSERT_TRUE(t.send());
    my_msg_que_input_stream in(ring);
    // Handle 6 comes first: the bytes of the unsent message with handle 5 were taken back when its
    // stream went out of scope.
    EXPECT_EQ(in.read_int(), 6);
    EXPECT_EQ(in.read_int(), fourcc("refr"));
    EXPECT_FALSE(ring.has_unread());
}

TEST(EngineMsgStream, StringCodecTable) {
    struct row {
        const char* text;
        int32_t count;
        std::u16string units; // exactly count units
    };
    // The count is the UTF-8 length plus one, not the number of UTF-16 units, so texts with
    // multi-byte characters end in extra zeros. For the two bytes C3 A9 it is 3: one letter and
    // two zeros, 10 bytes in the ring with the count itself.
    const row rows[] = {
        {"abc", 4, std::u16string(u"abc\0", 4)},
        {"", 1, std::u16string(1, u'\0')},
        {"\xC3\xA9", 3, std::u16string(u"\u00E9\0\0", 3)},               // 2 bytes, 1 unit
        {"a\xE2\x82\xAC", 5, std::u16string(u"a\u20AC\0\0\0", 5)},       // 4 bytes, 2 units
        {"\xF0\x9F\x8E\xB9", 5, std::u16string(u"\U0001F3B9\0\0\0", 5)}, // 4 bytes, 2 units
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_EQ(r.units.size(), static_cast<size_t>(r.count));
        ui_to_dsp_que ring(256);
        my_msg_que_output_stream out(ring);
        out.write_string(r.text);
        out.send();
        auto raw = read_all(ring);
        ASSERT_EQ(raw.size(), 4u + 2u * static_cast<size_t>(r.count));
        int32_t count;
        std::memcpy(&count, raw.data(), 4);
        EXPECT_EQ(count, r.count);
        std::u16string units(static_cast<size_t>(r.count), u'x');
        std::memcpy(units.data(), raw.data() + 4, 2 * units.size());
        EXPECT_EQ(units, r.units); // padding after the terminator is zeros

        // The raw check consumed the first copy, so the text is sent again for the way back
        // through read_string.
        my_msg_que_output_stream again(ring);
        again.write_string(r.text);
        again.send();
        my_msg_que_input_stream in(ring);
        CString back;
        EXPECT_TRUE(in.read_string(back));
        EXPECT_EQ(back, CString(r.text));
        EXPECT_FALSE(in.failed());
    }
}

TEST(EngineMsgStream, ReadStringRefusesCountsThatCannotFollow) {
    struct row {
        int32_t count;
        int units_written;
        bool accepted;
        const char* text;
    };
    // The count must be covered by the unread bytes: 4 units need 8 bytes, but 3 units leave only
    // 6. Negative counts are refused, and so is 0x7FFFFFFF, whose doubled size would not fit in 32
    // bits.
    const row rows[] = {
        {3, 3, true, "hi"}, // "hi" + terminator
        {2, 2, true, "hi"}, // no terminator inside the count: all units
        {4, 3, false, ""},  // one unit short
        {-1, 3, false, ""}, {0x7FFFFFFF, 3, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.count);
        ui_to_dsp_que ring(64);
        my_msg_que_output_stream out(ring);
        out.write_int(r.count);
        const char16_t units[3] = {u'h', u'i', 0};
        // The length is in bytes, two for each unit.
        out.write(units, 2 * r.units_written);
        out.send();
        my_msg_que_input_stream in(ring);
        // The old text shows that a refused read empties the string instead of leaving it as it
        // was.
        CString text = "old";
        EXPECT_EQ(in.read_string(text), r.accepted);
        EXPECT_EQ(text, CString(r.text));
        EXPECT_EQ(in.failed(), !r.accepted);
        // A refused count consumes nothing beyond itself.
        if (!r.accepted) {
            EXPECT_EQ(ring.readable(), 2 * r.units_written);
        }
    }
}
