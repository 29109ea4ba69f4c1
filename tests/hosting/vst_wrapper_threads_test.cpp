// Nested plug-ins calling their host from threads of their own: each call
// reaches its own wrapper while other plug-ins load and unload, requests
// made off the UI thread reach the owner through the application's pump,
// and the time a plug-in reads elsewhere is always a whole record.
#include "tests/hosting/nested_plugin_fixture.h"

#include "document/CDocOb.h"
#include "hosting/VST_Wrapper_List.h"
#include "shell/CCorvaluneAppVST.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(NestedPluginThreads, HostCallsReachTheirOwnWrappersWhileOthersLoad) {
    nested_rig threaded;
    ASSERT_EQ(threaded.load("threaded"), 0);
    // Another plug-in's entry point, load after load, meets the threaded
    // one's calls; each finds its own wrapper.
    nested_rig a, b;
    const std::string second = b.folder.add(nested_form("plain"), "second.so");
    a.folder.add(nested_form("plain"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(a.load("plain"), 0);
        ASSERT_EQ(b.wrapper.LoadPlugin(second.c_str(), nullptr), 0);
        EXPECT_EQ(a.query(nested_query::version), 2200);
        EXPECT_EQ(a.query(nested_query::directory), 1) << "the entry point's call reached its own wrapper";
        EXPECT_EQ(b.query(nested_query::directory), 1);
        a.query(nested_query::automate, 1);
        b.query(nested_query::automate, 2);
        a.wrapper.Unload();
        b.wrapper.Unload();
    }
    while (threaded.query(nested_query::thread_calls) < 300) std::this_thread::yield();
    EXPECT_EQ(threaded.query(nested_query::thread_wrong), 0);
    EXPECT_EQ(a.host.automated, (std::vector<std::pair<int, float>>(20, {1, 0.25f})));
    EXPECT_EQ(b.host.automated, (std::vector<std::pair<int, float>>(20, {2, 0.25f})));

    // The threaded plug-in's automation waits for the UI thread's pump.
    EXPECT_TRUE(threaded.host.automated.empty());
    VST_Wrapper_List::Instance().DrainHostMarks();
    ASSERT_FALSE(threaded.host.automated.empty());
    EXPECT_EQ(threaded.host.automated[0], (std::pair<int, float>{0, 0.0f})) << "with the parameter's value";
    const size_t drained = threaded.host.automated.size();
    std::thread other([] { VST_Wrapper_List::Instance().DrainHostMarks(); });
    other.join();
    EXPECT_EQ(threaded.host.automated.size(), drained) << "another thread's pump leaves them";
    threaded.wrapper.Unload();
}

namespace {

// An owner as the hosted plug-in's document module is: idle calls through
// the application.
struct idle_owner : CDocOb, recording_host {
    explicit idle_owner(CCorvaluneAppBase& app) : app(app) {}
    void RequestIdle() override {
        recording_host::RequestIdle();
        app.AddIdleClient(this);
    }
    void CancelIdle() override { app.RemoveIdleClient(this); }
    bool OnIdle() override { return wrapper && wrapper->Idle(); }

    CCorvaluneAppBase& app;
    VST_Wrapper* wrapper = nullptr;
};

} // namespace

TEST(NestedPluginThreads, IdleAskedForOnAnotherThreadComesThroughThePump) {
    CCorvaluneAppVST app;
    idle_owner owner(app);
    module_folder folder;
    VST_Wrapper w(&owner);
    owner.wrapper = &w;
    w.SetModuleFolder(folder.path.c_str());
    ASSERT_EQ(w.LoadPlugin(folder.add(QV_SINE_PLUGIN).c_str(), nullptr), 0);
    // The sine instrument asks for idle calls when it resumes.
    std::thread resume([&] { w.Resume(); });
    resume.join();
    EXPECT_TRUE(w.WantsIdle());
    EXPECT_EQ(owner.idle_requests, 0) << "not from that thread";
    EXPECT_EQ(w.GetParameterDisplay(1), "0");
    app.PumpMessages();
    EXPECT_EQ(owner.idle_requests, 1);
    EXPECT_EQ(w.GetParameterDisplay(1), "2") << "one idle call as the owner joins, one from the pump";
    app.PumpMessages();
    EXPECT_EQ(owner.idle_requests, 1) << "a mark is taken once";
    EXPECT_EQ(w.GetParameterDisplay(1), "3");
    w.Unload();
    EXPECT_EQ(app.IdleClientCount(), 0);
}

TEST(NestedPluginThreads, TimeReadElsewhereIsAWholeRecordOfTheProcessCall) {
    nested_rig rig;
    ASSERT_EQ(rig.load("plain"), 0);
    VstTimeInfo engine_time{};
    rig.host.time = &engine_time;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        float in[2][8] = {}, out[2][8] = {};
        float* ins[] = {in[0], in[1]};
        float* outs[] = {out[0], out[1]};
        while (!stop.load()) {
            // Each record the owner gives holds a pair the reader checks.
            engine_time.ppqPos = 2 * (engine_time.samplePos + 1);
            engine_time.tempo = engine_time.ppqPos * 3;
            rig.wrapper.ProcessReplacing(ins, 2, outs, 2, 8);
        }
    });
    int torn = 0, seen = 0;
    for (int i = 0; i < 20000 || seen == 0; ++i) {
        const auto* t = reinterpret_cast<const VstTimeInfo*>(rig.host_call(audioMasterGetTime));
        if (t->samplePos == 0) continue; // the default record, before the first call
        ++seen;
        torn += t->ppqPos != 2 * t->samplePos || t->tempo != 3 * t->ppqPos;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn, 0);
}
