// "Reload DLL": every module of the type lets go of the library, the engine
// stops around the reload, and each face comes back with a new instance;
// a reload that cannot stop what uses the library changes nothing.
#include "tests/hosting/external_face_fixture.h"

#include "document/has_features.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

class CPluginReload : public face_rig {
protected:
    // "Reload DLL" as the panel's command fires it.
    static void fire_reload(CPlugin2* m) {
        feature_description d;
        ASSERT_TRUE(m->GetFeature(0, d));
        auto* command = dynamic_cast<generic_event*>(d.variable);
        ASSERT_NE(command, nullptr);
        command->Fire();
    }
};

// Keeps the library mapped across the reload, so that the instances it
// ended can still be read.
struct library_hold {
    explicit library_hold(const std::string& path) : handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
    ~library_hold() {
        if (handle) ::dlclose(handle);
    }
    void* handle;
};

} // namespace

TEST_F(CPluginReload, EveryModuleOfTheTypeEndsItsInstanceAndGetsANewOne) {
    CPlugin2* a = add_gain(4, 4);
    CPlugin2* b = add_gain(4, 40);
    open_panel();
    library_hold hold(gains.library_path());
    ASSERT_NE(hold.handle, nullptr);
    qvm_face_probe* old_a = probe_of(*a);
    qvm_face_probe* old_b = probe_of(*b);
    doc.app.running = true;

    fire_reload(a);
    EXPECT_EQ(doc.app.stops, 1);
    EXPECT_EQ(doc.app.restarts, 1);
    EXPECT_TRUE(doc.app.running);
    for (qvm_face_probe* old : {old_a, old_b}) EXPECT_EQ(opcodes_heard(*old).back(), 1);
    for (CPlugin2* m : {a, b}) {
        qvm_face_probe* now = probe_of(*m);
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, m == a ? old_a : old_b);
        ASSERT_NE(last_call(*now, 0), nullptr);
        EXPECT_EQ(last_call(*now, 0)->index, 0);
        // The open face is the new instance's, by the same number.
        ASSERT_NE(last_call(*now, 8), nullptr);
        EXPECT_EQ(last_call(*now, 8)->face[2], m->VisualId(widget_of(m)));
        snapshot();
        EXPECT_GT(now->paints, 0);
    }
    EXPECT_EQ(gains.boxes.sink.count(), 0u) << gains.boxes.sink.last_text();
}

TEST_F(CPluginReload, TheLibraryIsReallyClosedAndOpenedAgain) {
    CPlugin2* a = add_gain(4, 4);
    CPlugin2* b = add_gain(4, 40);
    open_panel();
    EXPECT_EQ(a->Reload(), 1);
    // Nothing of the old mapping is used: the faces paint from the new one.
    for (CPlugin2* m : {a, b}) ASSERT_NE(probe_of(*m), nullptr);
    snapshot();
    for (CPlugin2* m : {a, b}) EXPECT_GT(probe_of(*m)->paints, 0);
    EXPECT_EQ(a->GetPlugCount(), gain_plug_count);
}

TEST_F(CPluginReload, AnEngineThatWillNotStopKeepsTheLibraryAsItWas) {
    stuck_engine_doc stuck;
    root->SetDocument(&stuck);
    CPlugin2* m = add_gain();
    qvm_face_probe* before = probe_of(*m);
    stuck.stuck.running = true;
    EXPECT_EQ(m->Reload(), 0);
    EXPECT_EQ(probe_of(*m), before);
    EXPECT_NE(opcodes_heard(*before).back(), 1);
    EXPECT_EQ(stuck.stuck.restarts, 0);
    root->SetDocument(&doc);
}

TEST_F(CPluginReload, AModuleOfTheTypeInAnotherPlugInKeepsTheLibrary) {
    CPlugin2* here = add_gain();
    plug_test::test_doc other_doc;
    std::unique_ptr<CPlugin2> there(gains.make());
    ASSERT_NE(there, nullptr);
    plug_test::test_container other(plug_test::type("Plug Test Box"), &other_doc);
    other.adopt(there.release());
    qvm_face_probe* before = probe_of(*here);
    EXPECT_EQ(here->Reload(), 0);
    EXPECT_EQ(probe_of(*here), before);
    ASSERT_EQ(gains.boxes.sink.count(), 1u);
    EXPECT_EQ(gains.boxes.sink.last_text(), "Can't reload DLL. 'test.gain' is in use by another instance.");
}

namespace {

// An application whose engine is built from the shown modules: stopping it
// deletes every engine object, a restart builds and runs a new one.
struct building_app : plug_test::test_app {
    std::vector<CPlugin2*> modules;
    std::unique_ptr<container_rig> rig;
    QvAudioMaster* GetEngine() override { return rig ? &rig->engine : nullptr; }
    void StopEngine() override {
        ++stops;
        running = false;
        for (CPlugin2* m : modules) m->ForgetDspObject();
        rig.reset();
    }
    void RestartEngine() override {
        ++restarts;
        rig = std::make_unique<container_rig>(32);
        for (CPlugin2* m : modules) m->BuildDsp(&rig->root, &rig->root);
        rig->build();
        rig->run(64);
        running = true;
    }
};
struct building_doc : plug_test::test_doc {
    building_app building;
    application_services* GetApplication() override { return &building; }
};

} // namespace

TEST_F(CPluginReload, TwoFacesOfARunningEngineComeBackAndTheEngineRunsAgain) {
    building_doc running;
    root->SetDocument(&running);
    CPlugin2* a = add_gain(4, 4);
    CPlugin2* b = add_gain(4, 40);
    running.building.modules = {a, b};
    running.building.RestartEngine();
    open_panel();
    for (CPlugin2* m : {a, b}) ASSERT_NE(m->GetDspObject(), nullptr);

    EXPECT_EQ(b->Reload(), 1);
    EXPECT_EQ(running.building.stops, 1);
    EXPECT_EQ(running.building.restarts, 2);
    ASSERT_TRUE(running.building.rig);
    running.building.rig->run(64);
    snapshot();
    for (CPlugin2* m : {a, b}) {
        EXPECT_NE(m->GetDspObject(), nullptr);
        ASSERT_NE(probe_of(*m), nullptr);
        EXPECT_GT(probe_of(*m)->paints, 0);
    }
    EXPECT_EQ(gains.boxes.sink.count(), 0u) << gains.boxes.sink.last_text();
    running.building.StopEngine();
    root->SetDocument(&doc);
}

} // namespace external_face_test
