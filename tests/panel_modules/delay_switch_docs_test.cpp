// The document modules of "Feedback Delay" and of the switches: their
// factories and stored class names, the feedback delay's two-sided build
// (a document loop runs with one sub-block of delay), and the switches'
// spare plugs and "{AUTO}" choices reaching their DSP objects.

#include "panel_modules/CFeedbackDelay.h"
#include "panel_modules/CSwitch.h"
#include "panel_modules/panel_module_bindings.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/Voice.h"
#include "engine/connector.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "modules/signal/ug_feedback_delay.h"
#include "modules/signal/ug_switch.h"
#include "tools/patchwriter/json.h"
#include "tools/patchwriter/patch_writer.h"

#include "tests/document/plugs_fixture.h"
#include "tests/engine/container_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace plug_test;

namespace {

// A document container on the container rig's engine.
struct doc_rig {
    // The 16 is the sub-block length that the loop test below counts on. The three members also
    // depend on their order: box holds the address of doc, and destruction runs backwards, so box
    // goes first, then doc, and the engine in rig last.
    container_rig rig{16};
    test_doc doc;
    test_container box{type("Plug Test Box"), &doc};
    doc_rig() { doc.app.engine = &rig.engine; }

    // A module as the registry makes it, a child of the box.
    CUG* add(const char* id) {
        // Null comes back when the id makes no CUG, so tests assert on the result before using it.
        // The module joins the box before Setup() runs.
        auto* m = dynamic_cast<CUG*>(ModuleRegistry::Instance().CreateDocObject(id));
        if (!m) return nullptr;
        box.adopt(m);
        m->Setup(false);
        return m;
    }
    // What the container does after its children's DSP objects exist.
    void wire_dsp() {
        // Wires are children of the box like the modules, so one pass finds them all. Both end
        // modules must have been through BuildDsp() by then, because the DSP pins of both ends are
        // joined here.
        for (CDocOb* c : box.children)
            if (auto* w = dynamic_cast<CLine2*>(c))
                connect_plugs(w->GetSource()->GetDspPin(), w->GetDestination()->GetDspPin());
    }
    ~doc_rig() {
        // A destructor's body runs before its members are destroyed, so each module lets go of its
        // DSP object while the document and the engine both still exist.
        for (CDocOb* c : box.children)
            if (auto* m = dynamic_cast<CUG*>(c)) m->ForgetDspObject();
    }
};

CPlug2* plug(CUG* m, const char* name, int n = 0) {
    // The && lets n count down on matching names only: n = 0 gives the first plug of that name, n
    // = 1 the second. Too few matches give null.
    for (CPlug2* p : m->GetPlugs())
        if (p->GetName() == name && n-- == 0) return p;
    return nullptr;
}

std::vector<std::string> plug_names(CUG* m) {
    std::vector<std::string> out;
    for (CPlug2* p : m->GetPlugs()) out.emplace_back(p->GetName().c_str());
    return out;
}

TEST(PanelDelaySwitchDocs, FactoriesAndStoredClassNamesMakeTheirOwnClasses) {
    register_test_types();
    register_panel_module_classes();
    const struct {
        const char* id;
        // A type_info cannot be copied, so the table refers to it; the object typeid names lives
        // as long as the program.
        const std::type_info& cls;
        std::vector<std::string> plugs;
    } types[] = {
        {"Feedback Delay", typeid(CFeedbackDelay), {"Audio In", "Audio Out", "Delay Time Out"}},
        {"Switch (1->Many)", typeid(CSwitch), {"Choice", "Input", "Spare Output"}},
        {"Switch (Many->1)", typeid(CSwitch), {"Choice", "Output", "Spare Input"}},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.id);
        std::unique_ptr<CDocOb> m(ModuleRegistry::Instance().CreateDocObject(t.id));
        ASSERT_NE(m, nullptr);
        // typeid compares the exact class of the object, where a dynamic_cast would also accept a
        // derived one.
        EXPECT_EQ(typeid(*m), t.cls);
        EXPECT_EQ(plug_names(static_cast<CUG*>(m.get())), t.plugs);
    }

    // Type ids hold ")", hence the delimiter.
    const std::string json = R"json({"version": 100, "content": [
        {"object": {"class": "CFeedbackDelay", "type": "Feedback Delay", "title": "Loop", "plugs": [
            {"class": "CPlug2", "pin": 0, "value": "0"}]}},
        {"object": {"class": "CSwitch", "type": "Switch (Many->1)", "title": "Pick", "plugs": []}}]})json";
    std::vector<uint8_t> bytes = qv::patch::write_patch(json);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The same version as in the JSON; the scope has to be alive while the two objects are read.
    document_version_scope scope(100);
    // Objects come out in the order of "content", so the feedback delay must be read before the
    // switch.
    std::unique_ptr<CObject> fd(ar.ReadObject(nullptr));
    std::unique_ptr<CObject> sw(ar.ReadObject(nullptr));
    auto* loop = dynamic_cast<CFeedbackDelay*>(fd.get());
    auto* pick = dynamic_cast<CSwitch*>(sw.get());
    ASSERT_TRUE(loop && pick);
    // Nothing left over means both reads took exactly the bytes written for them.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    EXPECT_EQ(loop->GetModuleType(), ModuleRegistry::Instance().LookupModule("Feedback Delay"));
    EXPECT_EQ(loop->GetTitle(), "Loop");
    // A new feedback delay has three plugs, but the stored one lists a single plug, and the stored
    // list wins.
    EXPECT_EQ(loop->GetPlugCount(), 1);
    EXPECT_EQ(pick->GetModuleType(), ModuleRegistry::Instance().LookupModule("Switch (Many->1)"));
}

TEST(PanelDelaySwitchDocs, ADocumentLoopThroughTheFeedbackDelayRunsOneSubBlockLate) {
    doc_rig d;
    CUG* fd = d.add("Feedback Delay");
    CUG* clip = d.add("Clipper");
    ASSERT_TRUE(fd && clip);
    ASSERT_TRUE(plug(fd, "Audio Out")->ConnectTo(plug(clip, "Signal In")));
    ASSERT_TRUE(plug(clip, "Signal Out")->ConnectTo(plug(fd, "Audio In")));

    fd->BuildDsp(&d.rig.root, &d.rig.root);
    clip->BuildDsp(&d.rig.root, &d.rig.root);
    // One document module builds two DSP objects: GetDspObject() gives the input side,
    // GetOutputSide() the other. Both need checking, as the module's wires are split between them.
    auto* in = dynamic_cast<ug_feedback_delay*>(fd->GetDspObject());
    ug_feedback_delay_out* out = static_cast<CFeedbackDelay*>(fd)->GetOutputSide();
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->partner(), out);
    EXPECT_EQ(out->get_document_module(), fd);
    EXPECT_EQ(out->get_parent_container(), &d.rig.root);
    EXPECT_EQ(out->get_program_container(), &d.rig.root);
    d.wire_dsp();
    // The document plug's own DSP pin only stands in for the output side's pin through its alias,
    // so wire_dsp() needs no special case for this module.
    EXPECT_EQ(plug(fd, "Audio Out")->GetDspPin()->alias, out->get_plug(ug_feedback_delay_out::pn_audio_out));
    ASSERT_EQ(out->get_plug(ug_feedback_delay_out::pn_audio_out)->connectors.size(), 1u)
        << "the wire starts at the output side";

    // An impulse joins the loop at the clipper's input (through an adder).
    auto* source = d.rig.add<rig_source>();
    // 0.25 is exact in a float and comes through the clipper unchanged, so the samples below can
    // be compared for equality.
    source->stream = [](uint32_t t) { return t == 3 ? 0.25f : 0.0f; };
    connect_plugs(source->get_plug(0), clip->GetDspPin(plug(clip, "Signal In")));
    auto* heard = d.rig.add<rig_capture>();
    connect_plugs(clip->GetDspPin(plug(clip, "Signal Out")), heard->get_plug(0));
    // The wires run from the output side through the clipper to the input side, so the document's
    // loop must build without throwing.
    ASSERT_NO_THROW(d.rig.build());
    // The runs add up to 128 samples. They stop at 5, 21, 32, 64 and 128, so some end inside a
    // sub-block and others span several.
    for (int n : {5, 16, 11, 32, 64}) d.rig.run(n);
    ASSERT_EQ(heard->samples.size(), 128u);
    // The impulse at sample 3 returns every 16 samples at full level: 3, 19, 35 and so on up to
    // 115.
    for (size_t t = 0; t < 128; ++t) EXPECT_EQ(heard->samples[t], t % 16 == 3 ? 0.25f : 0.0f) << t;
}

TEST(PanelDelaySwitchDocs, AFeedbackDelayThatBuildsNothingKeepsNoOutputSide) {
    doc_rig d;
    auto* fd = static_cast<CFeedbackDelay*>(d.add("Feedback Delay"));
    // Counted after the document module is added and before it builds, so a side left behind in
    // the voice would show as a difference.
    const size_t before = d.rig.root.GetVoice(0)->modules.size();
    fd->SetSwitchedOffSilently(true);
    fd->BuildDsp(&d.rig.root, &d.rig.root);
    EXPECT_EQ(fd->GetDspObject(), nullptr);
    EXPECT_EQ(fd->GetOutputSide(), nullptr);
    EXPECT_EQ(d.rig.root.GetVoice(0)->modules.size(), before);

    // Switched on but with no container to own it: both sides go.
    fd->SetSwitchedOffSilently(false);
    fd->BuildDsp(nullptr, nullptr);
    EXPECT_EQ(fd->GetDspObject(), nullptr);
    EXPECT_EQ(fd->GetOutputSide(), nullptr);
}

TEST(PanelDelaySwitchDocs, SwitchSparesDuplicateNameTheChoicesAndBecomeDspPlugs) {
    doc_rig d;
    CUG* one_to_many = d.add("Switch (1->Many)");
    CUG* delay = d.add("Delay");
    CUG* cmp = d.add("Comparator");
    ASSERT_TRUE(one_to_many && delay && cmp);
    EXPECT_EQ(one_to_many->GetParameterSummary("{AUTO}"), "<none>");
    // The spare is looked up by name for each wire, because wiring renames it and a fresh "Spare
    // Output" appears behind it.
    ASSERT_TRUE(plug(one_to_many, "Spare Output")->ConnectTo(plug(delay, "Signal In")));
    ASSERT_TRUE(plug(one_to_many, "Spare Output")->ConnectTo(plug(cmp, "Input A")));
    // Each wired spare took its partner's name; one spare is left.
    EXPECT_EQ(plug_names(one_to_many),
              (std::vector<std::string>{"Choice", "Input", "Signal In", "Input A", "Spare Output"}));
    EXPECT_EQ(one_to_many->GetParameterSummary("{AUTO}"), "Signal In,Input A");

    // Choices count from 0, so "1" is the second name in the summary, "Input A".
    plug(one_to_many, "Choice")->SetValueText("1");
    for (CUG* m : {one_to_many, delay, cmp}) m->BuildDsp(&d.rig.root, &d.rig.root);
    d.wire_dsp();
    auto* sw = dynamic_cast<ug_switch*>(one_to_many->GetDspObject());
    ASSERT_NE(sw, nullptr);
    // The four are Choice, Input and the two wired outputs.
    EXPECT_EQ(sw->plug_count(), 4) << "no DSP plug for the unwired spare";
    d.rig.build();
    d.rig.run(16);
    EXPECT_EQ(sw->output_count(), 2);
    // Choice 1 is the output wired to the comparator.
    EXPECT_EQ(sw->get_plug(sw->chosen_index()), one_to_many->GetDspPin(plug(one_to_many, "Input A")));

    // This half looks at the document side only: the second switch is never built, and its names
    // come from the source plugs.
    CUG* many_to_one = d.add("Switch (Many->1)");
    ASSERT_TRUE(plug(delay, "Signal Out")->ConnectTo(plug(many_to_one, "Spare Input")));
    ASSERT_TRUE(plug(cmp, "Output")->ConnectTo(plug(many_to_one, "Spare Input")));
    EXPECT_EQ(many_to_one->GetParameterSummary("{AUTO}"), "Signal Out,Output");
}

} // namespace
