// The application's engine roads: building, build errors, the host's
// suspend and resume, and the document's stops and restarts through the
// audio-call gate.
#include "tests/shell/shell_fixture.h"

#include "engine/QvAudioMaster.h"
#include "engine/QvException.h"
#include "engine/connector.h"
#include "engine/ug_container.h"
#include "framework/message_box.h"
#include "shell/build_error_text.h"
#include "tests/document/plugs_fixture.h"
#include "tests/engine/container_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A loaded patch whose top container carries the given fields.
struct engine_patch : loaded_patch {
    // The text becomes the value of the "root" key, so it must be one complete JSON object.
    explicit engine_patch(const std::string& root_json = simple_root())
        : loaded_patch(document_json("\"root\": " + root_json)) {
        // A fatal assertion needs a function that returns void, which a constructor is not. A
        // failed load is therefore reported here, but the test body still runs on.
        EXPECT_TRUE(load());
    }
    // Asked of the document on each call, so no pointer to the root outlives its deletion.
    patch_container* root() { return doc()->GetRootContainer(); }
};

// The number picks the error that the build raises: 1 gives the feedback report, 2 the
// duplicate-module one, 3 a reason shown in brackets. The children are the bare elements of a JSON
// array, separated by commas; an empty string gives an empty array.
std::string faulty_root(int fault, const std::string& children) {
    return R"({"class": "CTestContainer", "title": "Main", "fault": )" + std::to_string(fault) +
           R"(, "children": [)" + children + "]}";
}

TEST(ShellEngine, HostRoadBuildsStartsAndDeletes) {
    engine_patch p;
    p.app.SetSampleRate(48000);
    p.app.SetBlockSize(512);
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    ASSERT_NE(p.app.GetEngine(), nullptr);
    EXPECT_TRUE(p.app.IsEngineRunning());
    EXPECT_EQ(p.app.GetEngine()->GetSampleRate(), 48000);
    EXPECT_EQ(p.app.GetEngine()->sub_block_size(), 128);
    // The engine already counts as running, yet audio calls stay shut out until the host resumes.
    EXPECT_FALSE(p.app.GetAudioGate().is_open());
    p.app.ResumeAudio();
    EXPECT_TRUE(p.app.GetAudioGate().is_open());

    // A second resume replaces the engine.
    QvAudioMaster* first = p.app.GetEngine();
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    EXPECT_NE(p.app.GetEngine(), nullptr);
    (void)first;

    p.app.SuspendAudio();
    p.app.CloseEngine();
    EXPECT_EQ(p.app.GetEngine(), nullptr);
    // Closing also clears the document's pointer into the engine, which would otherwise dangle.
    EXPECT_EQ(p.root()->GetDspContainer(), nullptr);
}

TEST(ShellEngine, BuildErrorsAreShownAndLeaveNoEngine) {
    // Each root is paired with the exact text of its box. In the first, a module is named with its
    // direct container only: Filter lies in Sub within Main and is shown as "Sub.Filter". With no
    // children there are no modules to name, so the second line of the message is missing.
    struct error_case {
        std::string root;
        CString text;
    } cases[] = {
        {faulty_root(
             1, R"({"class": "CTestModule", "title": "Osc"}, {"class": "CTestContainer", "title": "Sub",)"
                R"( "children": [{"class": "CTestModule", "title": "Filter"}]})"),
         "This patch contains a FEEDBACK path, Please remove.\n Main.Osc -> Sub.Filter"},
        {faulty_root(1, ""), "This patch contains a FEEDBACK path, Please remove."},
        {faulty_root(2, ""),
         "ERROR: You have more than one 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' in "
         "same container (or in a sub-container)."},
        {faulty_root(3, ""), "The patch could not be built. (no adder for this datatype)"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.text.c_str());
        engine_patch p(c.root);
        // Created once the patch has loaded, so the count of one below covers the build and
        // nothing earlier.
        qv::scoped_capture boxes;
        p.app.SuspendAudio();
        EXPECT_FALSE(p.app.RebuildEngine(p.root()));
        ASSERT_EQ(boxes.sink.count(), 1u);
        EXPECT_EQ(boxes.sink.at(0).text, c.text);
        EXPECT_EQ(boxes.sink.at(0).flags, unsigned(qv::MB_OK));
        EXPECT_EQ(p.app.GetEngine(), nullptr);
        // Nothing runs afterwards: the host's resume leaves the gate shut.
        p.app.ResumeAudio();
        EXPECT_FALSE(p.app.GetAudioGate().is_open());
        EXPECT_FALSE(p.app.IsEngineRunning());
    }
}

// A module the engine made itself stands for the first document module
// downstream, within 4 steps.
TEST(ShellEngine, FeedbackReportFindsADocumentModuleDownstream) {
    container_rig rig;
    CTestModule doc("Mixer");
    // Lines up engine_made + 1 modules, each wired from pin 2 to pin 0 of the next, and ties only
    // the last to the document module. The search starts from the first.
    auto chain = [&](int engine_made) {
        std::vector<recording_module*> m;
        for (int i = 0; i <= engine_made; ++i) m.push_back(rig.add<recording_module>());
        for (int i = 0; i < engine_made; ++i) connect_plugs(m[i]->get_plug(2), m[i + 1]->get_plug(0));
        m.back()->setup_from_document(&doc);
        return m.front();
    };
    // Five modules make four wires, the last distance still searched. Six modules put the document
    // module five steps away, out of reach, and a chain of one is its own answer without a step.
    EXPECT_EQ(reported_document_module(chain(4)), &doc);
    EXPECT_EQ(reported_document_module(chain(5)), nullptr);
    EXPECT_EQ(reported_document_module(chain(0)), &doc);
}

TEST(ShellEngine, FeedbackBetweenDocumentModulesMarksTheirWires) {
    using namespace plug_test;
    register_test_types();
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    test_container box(type("Plug Test Box"), &doc);
    box.SetTitle("Voice");
    CUG* osc = box.add("Plug Test");
    CUG* filter = box.add("Plug Test");
    osc->SetTitle("Osc");
    filter->SetTitle("Filter");
    // This wire closes the loop from Filter back to Osc. Only this direction exists in the
    // document, which is what tells the two reports below apart.
    ASSERT_TRUE(plugs_of_pin(filter, AUDIO_OUT)[0]->ConnectTo(plugs_of_pin(osc, AUDIO_IN)[0]));
    test_dsp dsp_osc, dsp_filter;
    dsp_osc.setup_from_document(osc);
    dsp_filter.setup_from_document(filter);
    // The loop's wire runs from the second module to the first.
    const QvException e(QvException::feedback_path, &dsp_osc, &dsp_filter);
    EXPECT_EQ(build_error_text(e), "This patch contains a FEEDBACK path (highlighed in red), Please "
                                   "remove.\n Voice.Osc -> Voice.Filter");
    // Without such a wire there is nothing to mark.
    const QvException reverse(QvException::feedback_path, &dsp_filter, &dsp_osc);
    // The names follow the order of the exception's modules, so swapping them swaps the path as
    // well.
    EXPECT_EQ(build_error_text(reverse),
              "This patch contains a FEEDBACK path, Please remove.\n Voice.Filter -> Voice.Osc");
}

TEST(ShellEngine, DocumentRoadStopsAndRestartsThroughTheGate) {
    engine_patch p;
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    p.app.ResumeAudio();

    qv::scoped_capture boxes;
    p.app.StopEngine();
    EXPECT_EQ(p.app.GetEngine(), nullptr);
    EXPECT_FALSE(p.app.GetAudioGate().is_open());
    // A stop that succeeds shows no box.
    EXPECT_EQ(boxes.sink.count(), 0u);

    // Restarted for the resumed host: the gate opens again.
    p.app.RestartEngine();
    ASSERT_NE(p.app.GetEngine(), nullptr);
    EXPECT_TRUE(p.app.IsEngineRunning());
    EXPECT_TRUE(p.app.GetEngine()->IsStarted());
    EXPECT_TRUE(p.app.GetAudioGate().is_open());

    // While the host is suspended a restart builds but runs nothing.
    // The panel reaches the toggle through the application's services.
    p.app.SuspendAudio();
    application_services& services = p.app;
    // The same call goes both ways: with an engine present it stops it, with none it builds one.
    services.ToggleEngine();
    EXPECT_EQ(p.app.GetEngine(), nullptr);
    services.ToggleEngine();
    EXPECT_NE(p.app.GetEngine(), nullptr);
    EXPECT_FALSE(p.app.GetAudioGate().is_open());
}

TEST(ShellEngine, DeletingTheRootTakesItsEngineFirst) {
    engine_patch p;
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    p.app.ResumeAudio();
    // Called with the engine running and the gate open, without a suspend or close before it.
    p.doc()->DeleteRootContainer();
    EXPECT_EQ(p.app.GetEngine(), nullptr);
    EXPECT_EQ(p.doc()->GetRootContainer(), nullptr);
    p.app.DeleteDocument();
}

// An audio call on its own thread holds the gate for a while.
struct held_audio_call {
    // Returns only once the worker is inside the gate, so whatever the test does next surely meets
    // a call in progress.
    explicit held_audio_call(CCorvaluneAppBase& app) : gate(app.GetAudioGate()) {
        worker = std::thread([this] {
            audio_call_gate::call in(gate);
            inside.store(true);
            while (!release.load()) std::this_thread::yield();
        });
        while (!inside.load()) std::this_thread::yield();
    }
    // The release must come before the join, or the worker would spin forever and the join never
    // return.
    ~held_audio_call() {
        release.store(true);
        worker.join();
    }
    audio_call_gate& gate;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::thread worker;
};

TEST(ShellEngineThreads, ShutdownThatTimesOutKeepsTheEngineRunning) {
    engine_patch p;
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    p.app.ResumeAudio();
    p.app.SetShutdownWait(5, 1);
    qv::scoped_capture boxes;
    {
        // The inner scope ends the call before the patch is torn down. Until then it never leaves,
        // so the shutdown's wait is bound to run out.
        held_audio_call call(p.app);
        p.app.ShutdownEngine();
        ASSERT_EQ(boxes.sink.count(), 1u);
        EXPECT_EQ(boxes.sink.at(0).text, "Sound Engine not responding. Please Save and Exit");
        EXPECT_EQ(boxes.sink.at(0).flags, unsigned(qv::MB_ICONWARNING));
        // The audio thread may still be using the engine, so it is neither deleted nor shut off;
        // only the stop request remains.
        EXPECT_NE(p.app.GetEngine(), nullptr);
        EXPECT_TRUE(p.app.GetAudioGate().is_open());
        EXPECT_TRUE(p.app.GetEngine()->IsStopRequested());
    }
}

TEST(ShellEngineThreads, ShutdownWaitsForTheAudioCallToLeave) {
    engine_patch p;
    p.app.SuspendAudio();
    ASSERT_TRUE(p.app.RebuildEngine(p.root()));
    p.app.ResumeAudio();
    p.app.SetShutdownWait(300, 1);
    qv::scoped_capture boxes;
    held_audio_call call(p.app);
    // The call leaves during the waits: released by a pumped idle client.
    struct releaser : CTestModule {
        std::atomic<bool>* release = nullptr;
        int calls = 0;
        bool OnIdle() override {
            // The tenth idle call lets the worker go, so the shutdown succeeds only if it keeps
            // pumping idle clients while it waits.
            if (++calls == 10) release->store(true);
            return true;
        }
    } r;
    r.release = &call.release;
    r.idle_answers_left = 1;
    p.app.AddIdleClient(&r);
    p.app.ShutdownEngine();
    EXPECT_EQ(boxes.sink.count(), 0u);
    EXPECT_EQ(p.app.GetEngine(), nullptr);
    EXPECT_GE(r.calls, 10);
    // The client is a local that dies before the application does, so it must be taken off the
    // list here.
    p.app.RemoveIdleClient(&r);
}

TEST(ShellEngineThreads, AudioCallsNeverRunWhileTheGateIsClosed) {
    audio_call_gate gate;
    std::atomic<bool> stop{false};
    std::atomic<int> ran_while_closed{0};
    std::atomic<bool> closed{false};
    gate.open();
    std::thread audio([&] {
        while (!stop.load()) {
            audio_call_gate::call in(gate);
            // The flag is read while the call is still inside the gate. A close that returned
            // without waiting for this call could therefore be caught here too.
            if (in.may_run() && closed.load()) ran_while_closed.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        gate.close();
        // Set after the close has returned and cleared before the gate opens, so the flag is true
        // only while the gate is shut. Set any earlier, it would count calls that were rightly let
        // in.
        closed.store(true);
        std::this_thread::yield();
        closed.store(false);
        gate.open();
    }
    stop.store(true);
    // The thread uses these locals by reference, so it must end before they do, and before the
    // count is read.
    audio.join();
    EXPECT_EQ(ran_while_closed.load(), 0);
}

} // namespace
