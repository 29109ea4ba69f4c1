// The example patches in examples/: each description becomes a whole
// plug-in patch that the application loads and builds into an engine with
// the modules and voices it promises.
#include "document/CContainer.h"
#include "document/CPlug2.h"
#include "document/CUG.h"
#include "engine/Module_Info.h"
#include "engine/ModuleRegistry.h"
#include "engine/QvAudioMaster.h"
#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "tests/shell/shell_fixture.h"
#include "tools/patchbuilder/patch_builder.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <tuple>

namespace {

// An example loaded from a ".dat" beside a library, as the plug-in loads
// a patch without its resource, with its engine built.
struct example_engine {
    scratch_folder folder;
    CCorvaluneAppVST app;
    CContainer* root = nullptr;

    explicit example_engine(const std::string& name) {
        write_file(folder.file("Example.dat"),
                   qv::patch::build_patch(read_file(std::string(QV_SOURCE_DIR) + "/examples/" + name),
                                          std::string(QV_SOURCE_DIR) + "/examples"));
        if (!app.LoadDocument(folder.file("Example.so").c_str())) {
            ADD_FAILURE() << name << " does not load";
            return;
        }
        root = dynamic_cast<CContainer*>(app.GetVstDocument()->GetRootContainer()->AsDocOb());
        app.SetSampleRate(44100);
        app.SetBlockSize(512);
        EXPECT_TRUE(app.RebuildEngine(app.GetVstDocument()->GetRootContainer())) << name;
    }
};

CContainer* child_container(const CContainer* c, const char* title) {
    for (CDocOb* d : c->GetChildren())
        if (auto* k = dynamic_cast<CContainer*>(d); k && k->GetTitle() == title) return k;
    return nullptr;
}

// How many modules of each title a voice holds.
std::map<std::string, int> module_counts(const Voice* v) {
    std::map<std::string, int> n;
    for (ug_base* m : v->modules) ++n[m->get_module_name().c_str()];
    return n;
}

} // namespace

TEST(ExamplePatch, InstrumentsBuildTheirVoices) {
    // The note, envelope and level modules come with their own folder's
    // bindings; until they are bound their types have no pins.
    for (const char* type : {"Midi to CV", "ADSR", "VCA"}) {
        Module_Info* t = ModuleRegistry::Instance().LookupModule(type);
        if (!t || t->GetPinList().empty()) GTEST_SKIP() << type << " is not bound yet";
    }
    // Hosts list each by its top module's title.
    for (auto [name, voices, title] : {std::tuple{"default_instrument.json", 16, "Synth"},
                                       {"default_instrument_64.json", 64, "Synth 64"}}) {
        SCOPED_TRACE(name);
        example_engine e(name);
        ASSERT_NE(e.root, nullptr);
        ASSERT_NE(e.app.GetEngine(), nullptr);
        EXPECT_EQ(e.app.GetVstDocument()->GetTopModule()->AsDocOb()->GetTitle(), title);
        CContainer* synth = child_container(e.root, title);
        ASSERT_NE(synth, nullptr);
        // A stereo pair out of the top module, MIDI into it.
        ASSERT_NE(synth->FindPlugByName("Left"), nullptr);
        ASSERT_NE(synth->FindPlugByName("Right"), nullptr);
        ASSERT_NE(synth->FindPlugByName("MIDI In"), nullptr);
        EXPECT_EQ(synth->FindPlugByName("Left")->GetDirection(), DR_OUT);

        ug_container* poly = child_container(synth, "Voices")->GetDspObject()->as_container();
        ASSERT_NE(poly, nullptr);
        ASSERT_EQ(poly->voice_count(), voices);
        // Every voice plays through its own chain of modules.
        for (int v = 0; v < voices; ++v) {
            const std::map<std::string, int> n = module_counts(poly->GetVoice(v));
            for (const char* m : {"Midi to CV", "Oscillator", "Filter Env", "SV Filter", "Amp Env", "VCA"})
                EXPECT_EQ(n.count(m), 1u) << "voice " << v << ": " << m;
        }
    }
}

TEST(ExamplePatch, EffectFiltersBothChannels) {
    example_engine e("filter_effect.json");
    ASSERT_NE(e.root, nullptr);
    ASSERT_NE(e.app.GetEngine(), nullptr);
    CContainer* effect = child_container(e.root, "Filter");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->CountAudioPlugs(DR_IN), 2);
    EXPECT_EQ(effect->CountAudioPlugs(DR_OUT), 2);
    // No voice allocator: the filters join the root's container.
    ug_container* dsp = e.app.GetVstDocument()->GetRootContainer()->GetDspContainer();
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(dsp->voice_count(), 1);
    const std::map<std::string, int> n = module_counts(dsp->GetVoice(0));
    EXPECT_EQ(n.count("Left Filter"), 1u);
    EXPECT_EQ(n.count("Right Filter"), 1u);
}
