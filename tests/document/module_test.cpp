// The module document object: plug order, the "{AUTO}" summary, commands,
// switching off, deletion, and the DSP build (DSP object, plug mapping,
// values, wall links, clones, status text).
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CPlugGui.h"
#include "document/CPlugNameable.h"
#include "document/CPlugIO2.h"
#include "document/CUG.h"
#include "document/document_visuals.h"
#include "engine/UPlug.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"

#include "tests/document/fake_parameter.h"
#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <algorithm>
#include <memory>
#include <typeinfo>

using namespace plug_test;

// The type has two GUI pins and three DSP pins, each kind numbered from 0, so the indexes 0 and 1
// occur twice and the tie rule decides.
TEST(DocModulePlugs, OrderIsByPinIndexWithGuiPinsFirstAmongEquals) {
    CUG m(type("Plug Test Gui"));
    ASSERT_EQ(m.GetPlugCount(), 5);
    const char* names[] = {"Gui 0", "Dsp 0", "Gui 1", "Dsp 1", "Dsp 2"};
    const bool gui[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.GetPlugAt(i)->GetName(), names[i]) << i;
        EXPECT_EQ(dynamic_cast<CPlugGui*>(m.GetPlugAt(i)) != nullptr, gui[i]) << i;
    }
    EXPECT_EQ(m.GetPlugAt(0)->GetValueText(), "g0");
    EXPECT_TRUE(m.GetPlugAt(0)->IsFeaturePlug());
    // An index past either end gives null, so callers can probe without asking for the count
    // first.
    EXPECT_EQ(m.GetPlugAt(5), nullptr);
    EXPECT_EQ(m.GetPlugAt(-1), nullptr);
    // With no title of its own yet, the module shows the name of its type.
    EXPECT_EQ(m.GetTitle(), "Plug Test Gui");

    // A feature plug (no pin) goes before every pin plug.
    m.CreateFeaturePlugs();
    EXPECT_EQ(m.GetPlugAt(0)->GetName(), "Short Name");
    // The -1 means that no pin stands behind the plug, and it sorts before pin 0.
    EXPECT_EQ(m.GetPlugAt(0)->GetPinIndex(), -1);
    EXPECT_EQ(m.GetPlugAt(1)->GetName(), "Gui 0");
    // The title is its feature.
    m.GetPlugAt(0)->SetValueText("Lead");
    EXPECT_EQ(m.GetTitle(), "Lead");
}

// typeid compares the exact class, so a plug made as a derived class fails here although a
// dynamic_cast would accept it.
TEST(DocModulePlugs, KindsMadeForEachPin) {
    CUG m(type("Plug Test"));
    EXPECT_EQ(typeid(*pin(&m, AUDIO_IN)), typeid(CPlug2));
    EXPECT_EQ(typeid(*pin(&m, SPARE_IN)), typeid(CPlugNameable));
    EXPECT_EQ(typeid(*pin(&m, FEATURE_IN)), typeid(CPlugFeature4));
    CUG box(type("Plug Test Box"));
    EXPECT_EQ(typeid(*box.GetPlugAt(0)), typeid(CPlugIO2));
    // The spare of a container has neither the input nor the output direction before it is wired.
    EXPECT_EQ(box.GetPlugAt(0)->GetDirection(), DR_CONTAINER_IO);
    EXPECT_EQ(box.GetPlugAt(0)->GetName(), "Spare");
}

TEST(DocModuleSummary, AutoListsTheWiredAutoDuplicatingPlugs) {
    test_container box;
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    EXPECT_EQ(b->GetParameterSummary("{AUTO}"), "<none>");
    EXPECT_EQ(pin(b, AUTO_ENUM)->GetEnumList(), "<none>");
    // Any text other than the "{AUTO}" mark used above, like this one, comes back as it is.
    EXPECT_EQ(b->GetParameterSummary("x,y"), "x,y");
    // The order matters: wiring spare 0 makes the module add a fresh spare, and that new plug is
    // the one which the next line wires as number 1.
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN, 0)));
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN, 1)));
    pin(b, SPARE_IN, 0)->SetName("Left");
    pin(b, SPARE_IN, 1)->SetName("Right");
    EXPECT_EQ(pin(b, AUTO_ENUM)->GetEnumList(), "Left,Right");
    EXPECT_TRUE(pin(b, AUTO_ENUM)->HasAutoEnumList());
    // ENUM2_IN has a list of its own, so it must not be reported as filled from the wired plugs.
    EXPECT_FALSE(pin(b, ENUM2_IN)->HasAutoEnumList());
}

TEST(DocModuleCommands, ProgramSwitchOffAutomationAndDspCommand) {
    // Declared first so that it is destroyed last: doc and the modules in box refer to it until
    // they are gone.
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    test_container box(type("Plug Test Box"), &doc);
    CUG* m = box.add("Plug Test");
    auto* program = new fake_parameter(DT_ENUM, "0");
    // The program commands below reach this parameter through its name.
    program->name = "Program";
    m->AppendOwnParameter(program);

    // The program number is the command id minus 34927: 34930 gives 3, and 35126 further down
    // gives 199.
    m->DoCommand(nullptr, 34930);
    EXPECT_EQ(program->value, "3");
    m->DoCommand(nullptr, 35126);
    EXPECT_EQ(program->value, "199");

    m->DoCommand(nullptr, 34926);
    ASSERT_EQ(doc.views.size(), 1u);
    EXPECT_EQ(doc.views[0], (std::pair<int, std::string>{2048, "Plug Test"}));

    listener l;
    m->AddListener(&l);
    // The fake application counts restarts. With the engine running, the switch has to cause one,
    // since the DSP objects in use were built from the old state.
    doc.app.running = true;
    m->DoCommand(nullptr, 34918);
    EXPECT_TRUE(m->IsSwitchedOff());
    EXPECT_EQ(l.count(NOTIFY_SWITCHED_OFF), 1);
    EXPECT_EQ(doc.app.restarts, 1);
    doc.app.running = false;
    m->DoCommand(nullptr, 34918);
    EXPECT_FALSE(m->IsSwitchedOff());
    EXPECT_EQ(doc.app.restarts, 1) << "a stopped engine is left alone";
    // l is destroyed before box, so it has to be taken off the module first.
    m->RemoveListener(&l);

    // A module without a DSP object ignores the DSP command.
    m->DoCommand(nullptr, 34920);
    ASSERT_NE(m->CreateDspObject(), nullptr);
    m->DoCommand(nullptr, 34920);
    auto* dsp = static_cast<test_dsp*>(m->GetDspObject());
    EXPECT_EQ(dsp->commands, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    // The module has to drop its pointer before the object is deleted, or its own destructor would
    // work on freed memory.
    m->ForgetDspObject(); // as when the engine is deleted
    delete dsp;
}

TEST(DocModuleDelete, DeletingAModuleTakesItsWiresAndSendsNoPlugNotices) {
    test_doc doc;
    test_container box(type("Plug Test Box"), &doc);
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    CUG* c = box.add("Plug Test");
    // Four wires touch module a: three leave one output plug, two of them for b, and one comes
    // back in. Delete therefore has to cope with a plug's wire list that shrinks while it is being
    // emptied.
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, AUDIO_IN)));
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(c, AUDIO_IN)));
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN)));
    ASSERT_TRUE(pin(c, AUDIO_OUT)->ConnectTo(pin(a, AUDIO_IN)));
    ASSERT_EQ(box.wire_count(), 4);
    listener parent;
    box.AddListener(&parent);

    // The object is gone after this call; the checks below use only box, b and c.
    a->Delete();
    EXPECT_EQ(box.wire_count(), 0);
    EXPECT_EQ(box.children.size(), 2u);
    EXPECT_EQ(pin(c, AUDIO_OUT)->GetLineCount(), 0);
    EXPECT_EQ(pin(c, AUDIO_IN)->GetLineCount(), 0);
    // b's wired spare lost its wire and went; b keeps one spare.
    EXPECT_EQ(plugs_of_pin(b, SPARE_IN).size(), 1u);
    // The notices came from b (its spare went), none from a's own plugs.
    for (size_t i = 0; i < parent.codes.size(); ++i) {
        if (parent.codes[i] == NOTIFY_PLUGS_CHANGED) {
            // codes and data run in parallel, and for this notice data holds the address of the
            // module that changed.
            EXPECT_EQ(parent.data[i], reinterpret_cast<intptr_t>(b));
        }
    }
    EXPECT_GT(doc.modified, 0);
    box.RemoveListener(&parent);
}

TEST(DocModuleSwitch, AModuleInsideASwitchedOffContainerIsOff) {
    test_container outer;
    // outer takes over the new container, so it isn't deleted here.
    auto* inner = static_cast<test_container*>(outer.adopt(new test_container));
    CUG* m = inner->add("Plug Test");
    EXPECT_FALSE(m->IsSwitchedOff());
    inner->SetSwitchedOffSilently(true);
    EXPECT_TRUE(m->IsSwitchedOff());
    // The off state is worked out from the containers around the module; the module's own switch
    // isn't changed, so it runs again as soon as the container is switched on.
    EXPECT_FALSE(m->GetOwnSwitchOff());
    // A module that is off gets no DSP object, whether through its own switch or through a
    // container's.
    EXPECT_EQ(m->CreateDspObject(), nullptr);
    EXPECT_EQ(m->GetDspObject(), nullptr);
    // Wires to it are not live.
    CUG* s = outer.add("Plug Test");
    // The wire is made directly and owned here, as its ends lie in different containers. Being
    // declared after outer, it is deleted before the plugs at its ends.
    auto w = std::make_unique<CLine2>(pin(s, AUDIO_OUT), pin(m, AUDIO_IN));
    // Whether a wire counts as live depends on the module at its far end: seen from s that is m,
    // which is off; seen from m it is s, which is on.
    EXPECT_EQ(pin(s, AUDIO_OUT)->CountLiveLines(), 0);
    EXPECT_EQ(pin(m, AUDIO_IN)->CountLiveLines(), 1);
}

TEST(DocModuleDsp, BuildMapsDocumentPlugsToDspPlugsAndLoadsTheirValues) {
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    ug_container dsp;
    dsp.set_engine(&engine);
    test_container box(type("Plug Test Box"), &doc);
    CUG* a = box.add("Plug Test");
    CUG* b = box.add("Plug Test");
    // Wiring the spare makes a new spare behind it, so b has one plug more than its type has pins.
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN)));
    pin(b, FLOAT_IN)->SetValueText("2.75");

    ug_container program;
    // Only b is built. Module a has no DSP object, and the mapping of b's plugs must not depend on
    // that.
    b->BuildDsp(&dsp, &program);
    ug_base* d = b->GetDspObject();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_parent_container(), &dsp);
    EXPECT_EQ(d->get_program_container(), &program);
    EXPECT_EQ(d->get_document_module(), b);
    // Every document plug but the unused spare and the plain feature plugs
    // has a DSP plug, in document order.
    const int expected = PIN_COUNT + 1 /* wired spare and new spare */ - 1 /* new spare */ - 2 /* features */;
    // PIN_COUNT + 1 - 1 - 2: the wired spare adds a plug, the new spare and the two plain feature
    // plugs have none, which leaves PIN_COUNT - 2.
    EXPECT_EQ(d->plug_count(), expected);
    EXPECT_EQ(b->GetDspPinIndex(pin(b, FEATURE_IN)), -1);
    EXPECT_EQ(b->GetDspPinIndex(pin(b, SPARE_IN, 1)), -1) << "unused spare";
    EXPECT_EQ(b->GetDspPin(pin(b, SPARE_IN, 1)), nullptr);
    for (CPlug2* p : b->GetPlugs()) {
        UPlug* u = b->GetDspPin(p);
        // Plugs without a DSP plug give null here; the count above already checks how many there
        // are.
        if (!u) continue;
        EXPECT_EQ(u->direction, p->GetDirection()) << p->GetName().c_str();
        EXPECT_EQ(u->datatype, p->GetDatatype()) << p->GetName().c_str();
        // The lookup by plug and the lookup by index have to lead to the same DSP plug, or values
        // would be written to the wrong one.
        EXPECT_EQ(u, d->get_plug(b->GetDspPinIndex(p)));
    }
    EXPECT_EQ(b->GetDspPin(pin(b, PATCH_IN))->datatype, DT_FLOAT) << "a per-program feature has a DSP plug";
    // The unwired float input's value went to a hidden source on the I/O
    // module.
    bool found = false;
    ug_base* io = dsp.get_io_module();
    for (int i = 0; i < io->plug_count(); ++i) {
        UPlug* h = io->get_plug(i);
        // The data pointer is tested before it is read because a plug may have none. Comparing
        // floats with == is fine here, since 2.75 is exact in binary.
        if (h->datatype == DT_FLOAT && h->data && *static_cast<float*>(h->data) == 2.75f) found = true;
    }
    EXPECT_TRUE(found);
    // A plug added after the build has no DSP plug behind it until the next
    // build; the plugs behind it have moved past the places that were mapped.
    ASSERT_TRUE(pin(a, AUDIO_OUT)->ConnectTo(pin(b, SPARE_IN, 1)));
    EXPECT_EQ(b->GetDspPinIndex(pin(b, SPARE_IN, 1)), -1);
    EXPECT_EQ(b->GetDspPin(pin(b, PATCH_IN)), nullptr) << "the last one is now past the mapped places";
    // An engine deleted before its module: the module forgets its object.
    b->ForgetDspObject();
    EXPECT_EQ(b->GetDspObject(), nullptr);
}

TEST(DocModuleDsp, AnIoModuleLinksItsPlugsToTheirTwinsAcrossTheWall) {
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    ug_container dsp;
    dsp.set_engine(&engine);
    test_container outer(type("Plug Test Box"), &doc);
    CUG* s = outer.add("Plug Test");
    auto* x = static_cast<test_container*>(outer.adopt(new test_container));
    CUG* io = x->GetIoModule();
    auto* outside = dynamic_cast<CPlugIO2*>(x->FindContainerIoPlug());
    // Wiring the container's free I/O plug from outside makes its twin on the I/O module inside,
    // so the twin can be asked for only after this line.
    ASSERT_TRUE(pin(s, AUDIO_OUT)->ConnectTo(outside));
    CPlugIO2* inside = outside->GetTwin();
    ASSERT_NE(inside, nullptr);

    // The container's DSP object comes first: building the I/O module links each twin to the plug
    // on the other side, which has to exist by then.
    ug_base* wall = x->CreateDspObject();
    ASSERT_NE(wall, nullptr);
    io->BuildDsp(&dsp, &dsp);
    UPlug* in_pin = inside->GetDspPin();
    UPlug* out_pin = outside->GetDspPin();
    ASSERT_NE(in_pin, nullptr);
    ASSERT_NE(out_pin, nullptr);
    EXPECT_EQ(in_pin->linked_plug, out_pin);
    // The link is mutual, so either side can be reached from the other.
    EXPECT_EQ(out_pin->linked_plug, in_pin);
    // The container forgets the object before it is deleted, since the object belongs to this
    // test.
    x->ForgetDspObject();
    delete wall;
}

TEST(DocModuleDsp, ClonesGetTheCommandAndTheStatusTextShowsThePlacement) {
    QvAudioMaster engine(nullptr);
    test_doc doc;
    doc.app.engine = &engine;
    test_container box(type("Plug Test Box"), &doc);
    CUG* m = box.add("Plug Test");
    m->SetTitle("Osc");
    listener l;
    m->AddListener(&l);
    m->NotifyDspClones(1, 2); // no DSP object: nothing
    m->GetStatusText();
    EXPECT_EQ(l.count(NOTIFY_TEXT_CHANGED), 0);

    auto* voice0 = static_cast<test_dsp*>(m->CreateDspObject());
    ASSERT_NE(voice0, nullptr);
    test_dsp clone1, clone2;
    // The chain is tied by hand: voice0, clone1, clone2. A command has to follow next_clone to the
    // end and reach each object once.
    voice0->next_clone = &clone1;
    clone1.next_clone = &clone2;
    m->NotifyDspClones(5, 6);
    const std::vector<std::pair<int32_t, int32_t>> once{{5, 6}};
    EXPECT_EQ(voice0->commands, once);
    EXPECT_EQ(clone1.commands, once);
    EXPECT_EQ(clone2.commands, once);

    struct row {
        int32_t voice, sort;
        uint32_t flags;
        // The text is a mark, the sort number, "v" with the voice number and a blank, then the
        // title. Voice -1 drops the voice and its blank ("7Osc"), sort -1 shows "?". The mark is
        // "+" for UGF_POLYPHONIC, and "*" takes its place when UGF_DEBUG_STAR is set as well.
        const char* text;
    } rows[] = {
        {-1, 7, 0, "7Osc"},
        {2, 7, 0, "7v2 Osc"},
        {2, -1, 0, "?v2 Osc"},
        {0, 12, UGF_POLYPHONIC, "+12v0 Osc"},
        {3, 4, UGF_POLYPHONIC | UGF_DEBUG_STAR, "*4v3 Osc"},
    };
    for (const row& r : rows) {
        voice0->voice_number = r.voice;
        voice0->sort_number = r.sort;
        voice0->flags = r.flags;
        // Emptied for each row, so that a size of 1 means one notice from this call.
        l.texts.clear();
        m->GetStatusText();
        ASSERT_EQ(l.texts.size(), 1u);
        EXPECT_EQ(l.texts[0], r.text);
    }
    m->RemoveListener(&l);

    // The module goes first: its DSP object and the object's voice clones
    // stop pointing at it.
    voice0->next_clone = nullptr;
    auto* clone = new test_dsp;
    // Ties the clone in behind voice0 and gives it the same document module, as the two checks
    // that follow confirm.
    clone->init_clone(voice0);
    ASSERT_EQ(voice0->next_clone, clone);
    ASSERT_EQ(clone->get_document_module(), m);
    // The entry is removed first because m is deleted by hand; the container must not delete it
    // again.
    box.children.erase(std::find(box.children.begin(), box.children.end(), m));
    delete m;
    // Both objects outlive the module, so the destructor has to clear the pointer along the whole
    // clone chain, not just in the first object.
    EXPECT_EQ(voice0->get_document_module(), nullptr);
    EXPECT_EQ(clone->get_document_module(), nullptr);
    delete clone;
    delete voice0;
}

namespace {

// Records what the document asks the user interface layer to build. The creating methods return a
// non-null token, so a null result in the tests comes from the module's own decision.
struct recorded_visuals : document_visuals {
    int windows = 0, frames = 0, plug_labels = 0;
    uint32_t window_flags = 0;
    std::vector<module_label> labels;
    // The answer given for any view; a test sets it before PopulateVisual to choose between panel
    // and structure.
    int kind = VIEW_PANEL;
    CVisualOb* token() { return reinterpret_cast<CVisualOb*>(this); }
    CVisualOb* create_plug_label(CPlug2*) override { return ++plug_labels, token(); }
    CVisualOb* create_wire_view(CLine2*) override { return token(); }
    CVisualOb* create_module_window(CUG*, int, uint32_t flags) override {
        window_flags = flags;
        return ++windows, token();
    }
    CVisualOb* create_module_frame(CUG*) override { return ++frames, token(); }
    void add_module_label(CVisualOb*, CUG*, const module_label& l) override { labels.push_back(l); }
    void adopt_child(CVisualOb*, CVisualOb*) override {}
    int view_kind_of(CVisualOb*) override { return kind; }
};

// Installs a set of visuals and puts the former one back on leaving the scope, also when a failed
// ASSERT returns early from the test.
struct visuals_scope {
    document_visuals* previous;
    explicit visuals_scope(document_visuals* v) : previous(set_document_visuals(v)) {}
    ~visuals_scope() { set_document_visuals(previous); }
};

} // namespace

TEST(DocModuleVisuals, WhichVisualAndLabelAModuleGets) {
    recorded_visuals v;
    // Declared after v and before box: the modules are destroyed while v is still installed, and v
    // is uninstalled before it goes.
    visuals_scope scope(&v);
    test_container box;
    CUG* m = box.add("Plug Test");
    CUG* other = box.add("Plug Test");
    ASSERT_TRUE(pin(other, AUDIO_OUT)->ConnectTo(pin(m, SPARE_IN)));
    m->SetTitle("Osc");

    EXPECT_EQ(m->CreateVisual(VIEW_PANEL), nullptr) << "the type has no panel face";
    EXPECT_NE(m->CreateVisual(VIEW_STRUCTURE), nullptr);
    EXPECT_EQ(v.window_flags, VF_STRUCTURE_WINDOW);

    v.kind = VIEW_STRUCTURE;
    // The silent form changes the module's own switch. The state shows up below as the marked flag
    // on the title label.
    m->SetSwitchedOffSilently(true);
    m->PopulateVisual(v.token());
    ASSERT_EQ(v.labels.size(), 1u);
    EXPECT_TRUE(v.labels[0].title_bar);
    EXPECT_EQ(v.labels[0].text, "Osc");
    EXPECT_TRUE(v.labels[0].marked);
    EXPECT_EQ(v.labels[0].font_category, "module_title");
    EXPECT_FALSE(v.labels[0].transparent_centred);
    // One label per visible plug: wired ones and those not hidden while
    // unconnected (parameters and features with pins 0x100/0x2000 are not).
    int visible = 0;
    for (CPlug2* p : m->GetPlugs()) visible += p->IsVisible() ? 1 : 0;
    // PopulateVisual has run once so far, so the running count can be compared directly with the
    // number of visible plugs.
    EXPECT_EQ(v.plug_labels, visible);

    // "Show Title On Panel" set to "0" gives three blanks on the panel.
    v.kind = VIEW_PANEL;
    auto* show = new fake_parameter(DT_BOOL, "1");
    show->name = "Show Title On Panel";
    m->AppendOwnParameter(show);
    m->PopulateVisual(v.token());
    // labels keeps growing over the calls, so back() is the label made by the latest one.
    EXPECT_TRUE(v.labels.back().title_bar);
    EXPECT_EQ(v.labels.back().font_category, "control_label");
    EXPECT_TRUE(v.labels.back().transparent_centred);
    // The module keeps the parameter itself, so changing its text through this pointer takes
    // effect at the next PopulateVisual.
    show->value = "0";
    m->PopulateVisual(v.token());
    EXPECT_FALSE(v.labels.back().title_bar);
    EXPECT_EQ(v.labels.back().text, "   ");
}
