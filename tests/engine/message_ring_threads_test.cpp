// Two threads over each ring: every message the writer committed arrives, in
// order, framed exactly as written; nothing the writer dropped shows up.

#include "engine/helpers.h"
#include "engine/message_rings.h"
#include "engine/my_msg_que_stream.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32_t test_id = fourcc("test");

CString text_for(int seq) {
    // Mixed widths: ASCII, two-byte and four-byte characters.
    CString t = CString::Formatted("m%d", seq);
    for (int i = 0; i < seq % 4; ++i) t += (seq & 1) ? "\xC3\xA9" : "\xF0\x9F\x8E\xB9";
    return t;
}

struct outcome {
    std::vector<int> committed;
    std::vector<int> received;
    int bad_frames = 0;
};

outcome run_pair(lock_free_fifo& ring, int messages, bool pace) {
    outcome out;
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        for (;;) {
            bool finished = done.load(std::memory_order_acquire);
            if (!ring.has_unread()) {
                if (finished) break;
                std::this_thread::yield();
                continue;
            }
            my_msg_que_input_stream in(ring);
            uint32_t handle = static_cast<uint32_t>(in.read_int());
            int32_t id = in.read_int();
            int32_t seq = in.read_int();
            int32_t len = in.read_int();
            bool ok = id == test_id && handle == static_cast<uint32_t>(seq) + 1 && len == seq % 37;
            for (int i = 0; ok && i < len; ++i) {
                unsigned char b = 0;
                in.read(&b, 1);
                ok = b == static_cast<unsigned char>(seq + i);
            }
            CString text;
            ok = ok && in.read_string(text) && text == text_for(seq) && !in.failed();
            if (!ok) {
                ++out.bad_frames;
                ring.discard_unread(); // framing lost: resynchronise
            }
            out.received.push_back(seq);
        }
    });
    for (int seq = 0; seq < messages; ++seq) {
        my_msg_que_output_stream s(ring, static_cast<qv::msg_handle>(seq + 1), test_id);
        s.write_int(seq);
        int len = seq % 37;
        s.write_int(len);
        for (int i = 0; i < len; ++i) {
            unsigned char b = static_cast<unsigned char>(seq + i);
            s.write(&b, 1);
        }
        s.write_string(text_for(seq));
        bool sent = s.send();
        if (sent) out.committed.push_back(seq);
        // A writer that never waits would otherwise outrun the reader
        // before it starts, and no drop would fall mid-stream; after a drop
        // it lets the reader empty the ring, so that however the threads
        // are scheduled the next message is committed.
        if (pace) {
            if (sent)
                std::this_thread::yield();
            else
                while (ring.has_unread()) std::this_thread::yield();
        }
    }
    done.store(true, std::memory_order_release);
    consumer.join();
    return out;
}

} // namespace

TEST(EngineRingThreads, EveryRingKindDeliversEveryCommittedMessageWhole) {
    struct ring_case {
        const char* name;
        std::unique_ptr<lock_free_fifo> ring;
        bool pace;
    };
    ring_case cases[] = {
        {"ui_to_dsp", std::make_unique<ui_to_dsp_que>(), false},
        {"automation", std::make_unique<que_automation_to_dsp>(), true}, // never waits, like dsp_to_ui
        {"dsp_to_ui", std::make_unique<dsp_to_ui_que>(), true},
        {"tiny waiting ring", std::make_unique<ui_to_dsp_que>(97, 1000, 0), false},
        {"tiny engine-to-ui ring", std::make_unique<dsp_to_ui_que>(97), true},
    };
    const int messages = 10000;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcome o = run_pair(*c.ring, messages, c.pace);
        EXPECT_EQ(o.bad_frames, 0);
        EXPECT_EQ(o.received, o.committed);
        EXPECT_GT(o.committed.size(), 100u);
        EXPECT_EQ(c.ring->dropped_messages() + o.committed.size(), static_cast<size_t>(messages));
    }
}
