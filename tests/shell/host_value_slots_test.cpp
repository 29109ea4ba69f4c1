// The host's last word per parameter and for the program: coalesced, handed
// over in the order of the calls, superseded by direct changes, and safe
// for several writers and one taker at once.
#include "shell/host_value_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct log_receiver : host_value_slots::receiver {
    void on_parameter(int index, float value) override {
        seen.push_back("p" + std::to_string(index) + "=" + std::to_string(value).substr(0, 4));
        last[static_cast<size_t>(index)] = value;
    }
    void on_program(int program) override { seen.push_back("prog" + std::to_string(program)); }
    std::vector<std::string> seen;
    std::vector<float> last = std::vector<float>(8, -1.0f);
};

} // namespace

TEST(ShellHostValueSlots, ChangesArriveOnceInCallOrderAndEachSlotKeepsItsLastValue) {
    host_value_slots slots(3);
    log_receiver r;
    slots.take(r);
    EXPECT_TRUE(r.seen.empty());

    slots.set_parameter(2, 0.1f);
    slots.set_program(5);
    slots.set_parameter(0, 0.2f);
    slots.set_parameter(2, 0.3f); // newer than the program now
    slots.set_parameter(3, 0.9f); // no such parameter
    slots.set_parameter(-1, 0.9f);
    EXPECT_TRUE(slots.has_pending_program());
    slots.take(r);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"prog5", "p0=0.20", "p2=0.30"}));
    EXPECT_FALSE(slots.has_pending_program());
    r.seen.clear();
    slots.take(r);
    EXPECT_TRUE(r.seen.empty()) << "taken once";
}

TEST(ShellHostValueSlots, DirectChangesLeaveOlderHostWordsBehind) {
    host_value_slots slots(2);
    log_receiver r;
    slots.set_parameter(0, 0.1f);
    slots.set_parameter(1, 0.2f);
    slots.supersede_parameter(1);
    slots.take(r);
    EXPECT_EQ(r.seen, std::vector<std::string>{"p0=0.10"});

    // A direct program change brings its own values: every older word goes.
    r.seen.clear();
    slots.set_program(3);
    slots.set_parameter(0, 0.4f);
    slots.supersede_all();
    slots.set_parameter(1, 0.5f);
    EXPECT_FALSE(slots.has_pending_program());
    slots.take(r);
    EXPECT_EQ(r.seen, std::vector<std::string>{"p1=0.50"});
    r.seen.clear();
    slots.set_parameter(0, 0.6f);
    slots.take(r);
    EXPECT_EQ(r.seen, std::vector<std::string>{"p0=0.60"}) << "the floor is gone once taken";
}

TEST(ShellHostValueSlotsThreads, SeveralWritersAndATakerEndOnEachWritersLastValue) {
    constexpr int writers = 4, rounds = 20000;
    host_value_slots slots(writers);
    log_receiver r;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            // Each writer has a slot of its own and one it shares with all.
            for (int i = 1; i <= rounds; ++i) {
                slots.set_parameter(w, static_cast<float>(i) / rounds);
                if (i % 97 == 0) slots.set_program(w);
            }
            done.fetch_add(1);
        });
    while (done.load() < writers) {
        slots.take(r);
        r.seen.clear();
    }
    for (auto& t : threads) t.join();
    slots.take(r);
    for (int w = 0; w < writers; ++w) EXPECT_EQ(r.last[static_cast<size_t>(w)], 1.0f) << w;
}
