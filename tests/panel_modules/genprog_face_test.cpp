// GenProg's face: the colours of fitness, the values it draws, its clicks,
// the population it sets up for the module wired to "Clone", and its pages
// in a structure view.
#include "document/CPlug2.h"
#include "document/doc_iterators.h"
#include "document/generic_parameter.h"
#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "modules/sequencers/ug_genprog.h"
#include "panel/CPaintObject.h"
#include "panel_modules/Ctl_GenProg.h"
#include "panel_modules/Ctl_SelfDrawing.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel_modules/panel_module_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using namespace panel_module_test;

namespace {

// A value of the clone: per program or not.
struct clone_value : generic_parameter {
    // The parameter and the member share the name per_program; in the initialiser the outer one is
    // the member, the inner one the parameter.
    clone_value(const char* n, bool per_program) : name(n), per_program(per_program) {}
    CString GetUnits() const override { return ""; }
    bool IsPerProgram() const override { return per_program; }
    bool HasOwnName() const override { return true; }
    bool IsEditable() const override { return true; }
    // The text is kept exactly as set, with no conversion to a number and back, so a test can
    // compare it character by character.
    CString GetValueText() const override { return text; }
    void SetValueText(const CString& t) override { text = t; }
    CString GetName() const override { return name; }
    void SetName(const CString& n) override { name = n; }
    int GetDatatype() const override { return DT_DOUBLE; }
    CString GetEnumList() const override { return ""; }
    CString GetHint() const override { return ""; }
    CString GetFileFilter() const override { return ""; }
    bool IsFileName() const override { return false; }
    CString name, text = "5";
    bool per_program;
};

// A synth of two per-program values and one kept across programs.
struct genprog_clone : CUG {
    explicit genprog_clone(Module_Info* t = nullptr) : CUG(t) {}
    GenericIterator<generic_parameter>* CreateParameterIterator() override {
        return new it_parameter_list(list);
    }
    clone_value cutoff{"Cutoff", true}, resonance{"Resonance", true}, volume{"Volume", false};
    // The volume stands between the two per-program values on purpose: the population's index 1
    // must be the resonance, which holds only if a value kept across programs is skipped and
    // leaves no gap. The pointers lead into this object, so a copied list would still point at the
    // original's values.
    std::vector<generic_parameter*> list{&cutoff, &volume, &resonance};
};

const PinDescription genprog_clone_pins[] = {{u"Audio Out", DR_OUT, DT_AUDIO, u"0", u"", 0}};

// The registry is one shared instance, so the type is entered once however many tests ask for it.
// The description and the factory are tied by the same name string, which is also the name a test
// adds the module by.
void register_genprog_clone() {
    static std::once_flag once;
    std::call_once(once, [] {
        ModuleRegistry& r = ModuleRegistry::Instance();
        r.RegisterDescription({0, "GenProg Clone Test", 0, 0, nullptr, nullptr, MT_STRUCTURE_VIEW, genprog_clone_pins, 1});
        r.BindDocFactory("GenProg Clone Test", &make_doc_object<genprog_clone>);
    });
}

class GenProgFace : public engine_panel_rig {
protected:
    // The base sets up the rig first, since the module is added to it. A failed assertion here
    // keeps the test body from running with a null genprog.
    void SetUp() override {
        engine_panel_rig::SetUp();
        genprog = add_as<Ctl_GenProg>("GenProg");
        ASSERT_NE(genprog, nullptr);
    }
    Ctl_GenProg* genprog = nullptr;
};

// A root window of the structure view.
struct genprog_structure_window : visual_test::root_window {
    int GetViewKind() override { return VIEW_STRUCTURE; }
};

} // namespace

TEST(GenProgColours, TheTableRunsFromBlueishRedToGreenAndValuesAreHeld) {
    EXPECT_EQ(Ctl_GenProg::Colour(0), 0x1D02B0u);
    EXPECT_EQ(Ctl_GenProg::Colour(99), 0x4EFE22u);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The rows fit 100 * (-log10(-fitness) - 1), held to 0..99: -0.05 gives 30.1 and so 30, -0.01
    // gives 100 and so 99, -0.5 gives about -70 and so 0. A positive fitness has no such logarithm
    // and reads 0, as NaN does.
    const struct {
        float fitness;
        int index;
    } fitness[] = {{-10000.0f, 0}, {-1.0f, 0}, {-0.5f, 0}, {-0.05f, 30}, {-0.01f, 99}, {-1.0e-9f, 99},
                   {0.0f, 99},     {1.0f, 0},  {nan, 0},   {-inf, 0}};
    for (const auto& c : fitness) EXPECT_EQ(Ctl_GenProg::ColourIndex(c.fitness), c.index) << c.fitness;
    // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. NaN must come out as 0
    // and infinity as 255.
    const struct {
        float value;
        int pixel;
    } pixels[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {1.3f, 255}, {-0.5f, 0}, {nan, 0}, {inf, 255}};
    for (const auto& c : pixels) EXPECT_EQ(Ctl_GenProg::PixelValue(c.value), c.pixel) << c.value;
}

TEST_F(GenProgFace, ClicksCyclePagesPickTheBandAndStop) {
    EXPECT_EQ(genprog->GetSize(), CSize(128, 100));
    EXPECT_EQ(genprog->Page(), Ctl_GenProg::page_test);
    std::vector<int> pages;
    // Four clicks go once round the pages, from 1 over the wrap after 3 and back to 1, so the
    // clicks below start on the test page again.
    for (int i = 0; i < 4; ++i) {
        genprog->OnLButtonDown(nullptr, 0, 100, 50);
        pages.push_back(genprog->Page());
    }
    EXPECT_EQ(pages, (std::vector<int>{2, 3, 0, 1}));
    // The rows fit y * 256 / 100, held to 0..255: 50 gives 128, 99 gives 253.44 and so 253, 100
    // gives 256 and so 255. Heights outside the face are held too.
    const struct {
        int y, band;
    } bands[] = {{50, 128}, {0, 0}, {99, 253}, {100, 255}, {150, 255}, {-5, 0}};
    for (const auto& c : bands) {
        genprog->OnLButtonDown(nullptr, 0, 40, c.y);
        EXPECT_EQ(genprog->Band(), c.band) << c.y;
    }
    EXPECT_FALSE(genprog->Stopped());
    // The same x as the page clicks, but lower down: here y decides, and the page must stay as it
    // was.
    genprog->OnLButtonDown(nullptr, 0, 100, 95);
    EXPECT_TRUE(genprog->Stopped());
    EXPECT_EQ(genprog->Page(), Ctl_GenProg::page_test);
}

TEST_F(GenProgFace, WithoutACloneItSaysSoAndTheEngineBuildsWithoutIt) {
    // The capture has to be in place before the first build, as that is where the message comes
    // up.
    qv::scoped_capture boxes;
    EXPECT_EQ(build(genprog), nullptr);
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text, "GenProg needs a synth connected to 'Clone' input");
    start();
    run(1024);
    EXPECT_FALSE(genprog->HasPopulation());
    EXPECT_EQ(build(genprog), nullptr);
    EXPECT_EQ(boxes.sink.count(), 1u) << "once, not at every build";
}

TEST_F(GenProgFace, ProgramModeRandomisesTheClonesPerProgramParametersAndCompareLeavesThem) {
    // The type must be known to the registry before the synth is added, and the wire must stand
    // before the build, which looks for the clone and sets up the population.
    register_genprog_clone();
    auto* synth = dynamic_cast<genprog_clone*>(add("GenProg Clone Test", 4, 120));
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(wire(synth, "Audio Out", genprog, "Clone"));
    qv::scoped_capture boxes;
    ASSERT_NE(dynamic_cast<ug_genprog*>(build(genprog)), nullptr);
    EXPECT_EQ(boxes.sink.count(), 0u);
    EXPECT_EQ(genprog->CloneModule(), synth);
    ASSERT_TRUE(genprog->HasPopulation());
    ASSERT_EQ(genprog->ParameterCount(), 2);
    EXPECT_EQ(genprog->Values(0)->GetParameter(), &synth->cutoff);
    EXPECT_EQ(genprog->Values(1)->GetParameter(), &synth->resonance);
    for (int i = 0; i < 2; ++i) {
        const gp_array* values = genprog->Values(i);
        EXPECT_EQ(values->Size(), Ctl_GenProg::population_size);
        // Random values of 0 .. 10, individual 0's written into the synth.
        double lowest = 10, highest = 0;
        for (int k = 0; k < values->Size(); ++k) {
            lowest = std::min(lowest, values->GetDouble(k));
            highest = std::max(highest, values->GetDouble(k));
        }
        EXPECT_GE(lowest, 0.0);
        EXPECT_LE(highest, 10.0);
        EXPECT_GT(highest - lowest, 5.0);
        // Compared as text: the synth must hold the "%f" form with its six decimals.
        EXPECT_EQ(values->GetParameter()->GetValueText(), CString::Formatted("%f", values->GetDouble(0)));
    }
    EXPECT_EQ(synth->volume.text, "5");
    for (int i : {0, 99}) EXPECT_EQ(genprog->Fitness(i), Ctl_GenProg::initial_fitness);

    Ctl_GenProg* compare = add_as<Ctl_GenProg>("GenProg", 140, 4);
    compare->FindPlugByName("Mode")->SetValueText("1");
    ASSERT_TRUE(wire(synth, "Audio Out", compare, "Clone"));
    // The first build left a random value here. A written value would carry six decimals, so even
    // a written 5 would read "5.000000" and show up against "5".
    synth->cutoff.text = "5";
    ASSERT_NE(build(compare), nullptr);
    EXPECT_EQ(synth->cutoff.text, "5");
    EXPECT_FALSE(compare->HasPopulation());
    EXPECT_EQ(compare->ParameterCount(), 0);
}

TEST_F(GenProgFace, PagesOneAndThreeInAStructureViewMatchTheirPictures) {
    // A reference of rising bands, a clone that misses the top half.
    for (int r = 0; r < Ctl_GenProg::rows; ++r)
        for (int b = 0; b < Ctl_GenProg::bands; ++b) {
            // At row 99, band 255 gives 1 in the reference and 0.5 in the clone, while band 127
            // gives about 0.498 in both.
            const float v = static_cast<float>(b) / 255.0f * static_cast<float>(r + 1) / 100.0f;
            genprog->SetReference(r, b, v);
            genprog->SetWorking(r, b, b < 128 ? v : v * 0.5f);
        }
    // Set after the loop, which would overwrite them: one value that is no number and one above 1,
    // so the picture also covers values that have to be held.
    genprog->SetWorking(10, 40, std::numeric_limits<float>::quiet_NaN());
    genprog->SetWorking(11, 40, 1.3f);
    genprog_structure_window w;
    ASSERT_TRUE(w.CreateIn(static_cast<CWnd*>(nullptr), CRect(50, 50, 250, 200), WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(genprog->CreateVisual(VIEW_PANEL), nullptr) << "no face on the panel";
    CVisualOb* face = genprog->CreateVisual(VIEW_STRUCTURE);
    ASSERT_NE(face, nullptr);
    w.AdoptChild(face, false);
    w.Open();
    qv::gui::pump();
    // The module's box: its title, its plug labels, the face below them.
    CRect box = face->GetRect();
    // The face's rectangle is relative to its window, whose corner is at (50, 50) on the screen;
    // the picture is taken from the screen.
    box.OffsetRect(50, 50);
    qv::gui::test::expect_golden(qv::gui::test::screen_part(hl, box), "genprog_current_test");
    // Two clicks lead from page 1 over 2 to 3. The pump that follows lets the repaint happen
    // before the second picture is taken.
    genprog->OnLButtonDown(nullptr, 0, 100, 50);
    genprog->OnLButtonDown(nullptr, 0, 100, 50);
    ASSERT_EQ(genprog->Page(), Ctl_GenProg::page_error);
    qv::gui::pump();
    qv::gui::test::expect_golden(qv::gui::test::screen_part(hl, box), "genprog_error");
}
