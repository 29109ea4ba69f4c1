// The UI side of the DSP-to-UI ring: dispatch by handle, the application's
// own messages, overflow, idle clients; and the application's small
// services (vendor text, named tables).
#include "tests/shell/shell_fixture.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "framework/message_box.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// A UI-side receiver that records what it gets; "next" pumps from inside
// its handler.
struct recording_target : ui_msg_target {
    std::vector<std::pair<int32_t, int32_t>> got; // id, payload
    // Null means the handler only records.
    CCorvaluneAppBase* pump_from_handler = nullptr;
    void on_message(int32_t id, my_input_stream& s) override {
        got.emplace_back(id, s.read_int());
        if (pump_from_handler) pump_from_handler->PumpMessages();
    }
};

// Writes one message with a single int payload, the shape the targets here take back with
// read_int().
void send(CCorvaluneAppBase& app, qv::msg_handle to, int32_t id, int32_t payload) {
    my_msg_que_output_stream s(*app.GetDspToUiQueue(), to, id);
    s.write_int(payload);
    s.send();
}

TEST(ShellPump, MessagesReachTheirTargetsInOrderWithoutReentry) {
    CCorvaluneAppVST app;
    recording_target a, b;
    // The first message makes its handler pump while two more wait in the ring. Each must still
    // arrive exactly once, and in posting order for its target.
    a.pump_from_handler = &app;
    send(app, a.get_handle(), fourcc("ppc"), 1);
    send(app, b.get_handle(), fourcc("updt"), 2);
    send(app, a.get_handle(), fourcc("lern"), 3);
    app.PumpMessages();
    EXPECT_EQ(a.got, (std::vector<std::pair<int32_t, int32_t>>{{fourcc("ppc"), 1}, {fourcc("lern"), 3}}));
    EXPECT_EQ(b.got, (std::vector<std::pair<int32_t, int32_t>>{{fourcc("updt"), 2}}));
}

// An engine that posts as fast as the UI handles: each idle call takes what
// was there when it began and comes back.
TEST(ShellPump, APumpHandlesWhatWasPostedBeforeItAndReturns) {
    CCorvaluneAppVST app;
    // Each message handled posts another, so a pump that ran until the ring was empty would never
    // return.
    struct reposting_target : ui_msg_target {
        CCorvaluneAppBase* app = nullptr;
        int got = 0;
        void on_message(int32_t id, my_input_stream& s) override {
            ++got;
            const int32_t payload = s.read_int();
            send(*app, get_handle(), id, payload + 1);
        }
    } t;
    t.app = &app;
    send(app, t.get_handle(), fourcc("pat2"), 0);
    send(app, t.get_handle(), fourcc("pat2"), 100);
    app.PumpMessages();
    // Payloads 0 and 100 were there when the pump began; the replies 1 and 101 have to wait for
    // the next one.
    EXPECT_EQ(t.got, 2);
    app.PumpMessages();
    EXPECT_EQ(t.got, 4);
    // The second pump handled 1 and 101, whose own replies 2 and 102 are now waiting.
    EXPECT_TRUE(app.GetDspToUiQueue()->has_unread());
}

TEST(ShellPump, MessageToAnUnknownHandleDropsTheRestOfTheRing) {
    CCorvaluneAppVST app;
    recording_target a;
    qv::msg_handle gone;
    {
        recording_target t;
        // The target dies at the end of this scope, so the handle no longer belongs to anything
        // when the message is posted.
        gone = t.get_handle();
    }
    send(app, gone, fourcc("prnt"), 1);
    send(app, a.get_handle(), fourcc("ppc"), 2);
    app.PumpMessages();
    // The message for a target that still exists is lost too, because it lay behind the one that
    // could not be delivered.
    EXPECT_TRUE(a.got.empty());
    // Posted after the discard, this one arrives: dropping the rest leaves the ring usable.
    send(app, a.get_handle(), fourcc("ppc"), 3);
    app.PumpMessages();
    EXPECT_EQ(a.got.size(), 1u);
}

TEST(ShellPump, MessageBoxFromTheEngine) {
    CCorvaluneAppVST app;
    QvAudioMaster engine(&app);
    qv::scoped_capture boxes;
    // Called on the engine, but the box has to travel through the ring, so the text and flags
    // checked below have survived that trip.
    engine.ShowMessageBox("Osc : Can't open file", qv::MB_ICONWARNING);
    EXPECT_EQ(boxes.sink.count(), 0u); // shown only when the UI pumps
    app.PumpMessages();
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text, "Osc : Can't open file");
    EXPECT_EQ(boxes.sink.at(0).flags, unsigned(qv::MB_ICONWARNING));
}

TEST(ShellPump, OverflowOnlyMarksAndThePumpDiscards) {
    CCorvaluneAppVST app;
    recording_target a;
    int sent = 0;
    // Posts without pumping until the first message is dropped; the bound below ends the test if
    // that never happens.
    while (app.GetDspToUiQueue()->dropped_messages() == 0) {
        send(app, a.get_handle(), fourcc("ppc"), sent++);
        ASSERT_LT(sent, 10000);
    }
    EXPECT_TRUE(app.HasQueueOverflowed());
    // The writer emptied nothing.
    EXPECT_GT(app.GetDspToUiQueue()->readable(), 9000);
    // After an overflow even the messages that did fit are thrown away undelivered; the same pump
    // clears the mark, and the next message posted arrives normally.
    app.PumpMessages();
    EXPECT_TRUE(a.got.empty());
    EXPECT_FALSE(app.HasQueueOverflowed());
    EXPECT_EQ(app.GetDspToUiQueue()->readable(), 0);
    send(app, a.get_handle(), fourcc("ppc"), 7);
    app.PumpMessages();
    EXPECT_EQ(a.got.size(), 1u);
}

TEST(ShellPump, IdleClientsAreCalledOnEveryPumpUntilTheyDecline) {
    CCorvaluneAppVST app;
    CTestModule once("once"), twice("twice"), never("never");
    once.idle_answers_left = 1;  // accepted, then declines on the first pump
    twice.idle_answers_left = 3; // accepted twice, stays one pump, declines on the second
    app.AddIdleClient(&once);
    app.AddIdleClient(&twice);
    // Adding a client calls its OnIdle() at once. This one has no true answers to give, so it is
    // called once and not listed.
    app.AddIdleClient(&never);
    // The second add asks again and uses up an answer, but makes no second entry.
    app.AddIdleClient(&twice); // already listed
    EXPECT_EQ(app.IdleClientCount(), 2);
    app.PumpMessages();
    EXPECT_EQ(app.IdleClientCount(), 1);
    app.PumpMessages();
    EXPECT_EQ(app.IdleClientCount(), 0);
    // One call from the add and one from the first pump, where it declines.
    EXPECT_EQ(once.idle_calls, 2);
    // Two adds and two pumps: the answers are true three times, then false on the second pump.
    EXPECT_EQ(twice.idle_calls, 4);
    EXPECT_EQ(never.idle_calls, 1);
}

TEST(ShellPumpThreads, IdleRequestFromAnotherThreadArrivesWithThePump) {
    CCorvaluneAppVST app;
    CTestModule ob("late");
    ob.idle_answers_left = 5;
    // The join ends the request before the checks below, so the zero calls show that adding from
    // another thread only leaves a request for the pump.
    std::thread([&] { app.AddIdleClient(&ob); }).join();
    EXPECT_EQ(ob.idle_calls, 0);
    app.PumpMessages();
    EXPECT_EQ(app.IdleClientCount(), 1);
    // This client still has true answers left; if it stayed listed, the count of 0 at the end
    // could not hold.
    app.RemoveIdleClient(&ob);

    // An object gone before the pump is never called.
    {
        CTestModule gone("gone");
        std::thread([&] { app.AddIdleClient(&gone); }).join();
    }
    app.PumpMessages();
    EXPECT_EQ(app.IdleClientCount(), 0);
}

TEST(ShellPump, RefreshToTheApplicationDeletesOnlyAStoppedEngine) {
    loaded_patch p(document_json("\"root\": " + simple_root()));
    ASSERT_TRUE(p.load());
    p.app.SuspendAudio();
    // Leaves an engine running, so the refresh posted next must not delete it.
    ASSERT_TRUE(p.app.RebuildEngine(p.doc()->GetRootContainer()));
    send(p.app, p.app.get_handle(), fourcc("refr"), 0);
    p.app.PumpMessages();
    EXPECT_NE(p.app.GetEngine(), nullptr); // running: kept
    // The running engine is closed first, so that BuildEngine() leaves one that exists but was not
    // started, the case in which a refresh deletes it.
    p.app.SuspendAudio();
    p.app.CloseEngine();
    ASSERT_TRUE(p.app.BuildEngine()); // built, never started
    // The temporary stream posts the message without a payload, unlike send(), which adds an int.
    my_msg_que_output_stream(*p.app.GetDspToUiQueue(), p.app.get_handle(), fourcc("refr")).send();
    p.app.PumpMessages();
    EXPECT_EQ(p.app.GetEngine(), nullptr);
}

TEST(ShellApplication, VendorTextFollowsTheBrandingFlag) {
    loaded_patch plain(document_json(R"("vendor": "Maker", "root": )" + simple_root()));
    ASSERT_TRUE(plain.load());
    EXPECT_EQ(plain.app.GetVendorString(), "Corvalune www.corvalune.example");
    // The vendor field is the same in both patches; only with flags 4 does it replace the
    // application's own text.
    loaded_patch own(document_json(R"("flags": 4, "vendor": "Maker", "root": )" + simple_root()));
    ASSERT_TRUE(own.load());
    EXPECT_EQ(own.app.GetVendorString(), "Maker");
}

TEST(ShellApplication, NamedTablesAreTheInstancesOwn) {
    CCorvaluneAppVST a, b;
    ULookup* t = a.GetLookupTable("Curve", 44100);
    // Stands for computed contents: asking again at the same rate must keep the mark.
    t->filled = true;
    EXPECT_EQ(a.GetLookupTable("Curve", 44100), t);
    EXPECT_TRUE(t->filled);
    // A new sample rate returns the same object with its mark cleared, so pointers to the table
    // stay good but its contents count as not yet filled.
    EXPECT_EQ(a.GetLookupTable("Curve", 48000), t);
    EXPECT_FALSE(t->filled);
    EXPECT_NE(b.GetLookupTable("Curve", 48000), t);
    // The engine reaches them through its application.
    QvAudioMaster engine(&a);
    EXPECT_EQ(engine.GetLookupTable("Curve", 48000), t);
}

} // namespace
