// The patch tool's "patch" form: modules by type, wires by plug name and
// named wall plugs become a document that loads and builds its engine.
#include "document/CContainer.h"
#include "document/CControl.h"
#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/CPortal.h"
#include "document/PatchParameter.h"
#include "document/document_file_version.h"
#include "engine/InterfaceObject.h"
#include "engine/Module_Info.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/shell_classes.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/json.h"

#include "tests/document/container_fixture.h"
#include "tests/document/plugs_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// The shape of the default instrument with the modules that exist here: a
// polyphonic container whose voices feed two wall plugs, "Left" and
// "Right", carried out through the top container to a filter in the root.
const char* instrument_patch = R"({"version": 110000, "patch": {
  "modules": [
    {"id": "synth", "type": "Container", "title": "Synth",
     "modules": [
       {"id": "voices", "type": "Container", "title": "Voices", "values": {"Polyphony": "16"},
        "modules": [
          {"id": "notes", "type": "Container Test Voices"},
          {"id": "osc", "type": "Oscillator", "values": {"Waveform": "2"}},
          {"id": "filter", "type": "SV Filter"}
        ],
        "wires": [
          {"from": ["osc", "Audio Out"], "to": ["filter", "Signal"]},
          {"from": ["filter", "Low Pass"], "to": ["io", "Left"]},
          {"from": ["filter", "Low Pass"], "to": ["io", "Right"]}
        ]}
     ],
     "wires": [
       {"from": ["voices", "Left"], "to": ["io", "Left"]},
       {"from": ["voices", "Right"], "to": ["io", "Right"]}
     ]},
    {"id": "sink", "type": "SV Filter"}
  ],
  "wires": [{"from": ["synth", "Left"], "to": ["sink", "Signal"]}]
}})";

// Takes a description through the whole round trip: build_patch() writes the document's bytes, the
// archive reads them back and the tree is set up for use. A mistake in the description throws
// qv::json::error out of here. A root that does not load gives null, which the callers check.
std::unique_ptr<CContainer> load(const std::string& json) {
    container_test::register_container_test_types();
    std::vector<uint8_t> bytes = qv::patch::build_patch(json);
    // The file reads from the vector's own memory, so bytes has to outlive both file and ar.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // Reading takes the version from this scope and not from the description. The patches passed
    // to load() either name 110000 or leave the version out; one written for another version would
    // be read by the wrong rules.
    document_version_scope scope(110000);
    CContainer* root = nullptr;
    ar >> root;
    // Takes ownership at once, so that each return below frees the tree or hands it to the caller.
    std::unique_ptr<CContainer> owned(root);
    ar.DeleteUnclaimed();
    // A remainder would mean that the writer stored something the reader does not expect, even if
    // the tree looks right.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    if (!owned) return owned;
    // The parents are set before Setup() runs, with null for the root, which has none.
    owned->SetParentRecursive(nullptr);
    owned->Setup(true);
    return owned;
}

// Looks at direct children only, so nested containers are reached step by step, "Synth" and then
// "Voices". The first match wins and null means there is none.
CContainer* child_container(CContainer* c, const char* title) {
    for (CDocOb* d : c->GetChildren())
        if (auto* k = dynamic_cast<CContainer*>(d); k && k->GetTitle() == title) return k;
    return nullptr;
}

// Finds a module by title, not by the "id" of the description, which serves wires and values
// there. A module described without a title is found under its type's name, as "Oscillator" is; a
// slider that is wired takes the title of its input.
CUG* child_module(CContainer* c, const char* title) {
    for (CDocOb* d : c->GetChildren())
        if (auto* m = dynamic_cast<CUG*>(d); m && m->GetTitle() == title) return m;
    return nullptr;
}

} // namespace

TEST(ToolPatchBuilder, InstrumentLoadsAndBuildsItsVoices) {
    std::unique_ptr<CContainer> root = load(instrument_patch);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetTitle(), "Main");
    CContainer* synth = child_container(root.get(), "Synth");
    ASSERT_NE(synth, nullptr);
    CContainer* voices = child_container(synth, "Voices");
    ASSERT_NE(voices, nullptr);
    // Modules keep the order they were described in.
    ASSERT_GE(root->GetChildren().size(), 3u);
    EXPECT_EQ(root->GetChildren()[0], static_cast<CDocOb*>(synth)) << "the first container is the top module";
    EXPECT_EQ(voices->FindPlugByName("Polyphony")->GetValueText(), "16");
    EXPECT_EQ(child_module(voices, "Oscillator")->FindPlugByName("Waveform")->GetValueText(), "2");

    // The named wall plugs are outputs of the top container.
    EXPECT_EQ(synth->CountAudioPlugs(DR_OUT), 2);
    ASSERT_NE(synth->FindPlugByName("Left"), nullptr);
    // Nothing in the description states a direction for "Left" and "Right". They become outputs
    // because the wires inside the container end at "io".
    EXPECT_EQ(synth->FindPlugByName("Left")->GetDirection(), DR_OUT);
    EXPECT_EQ(synth->FindPlugByName("Right")->GetDirection(), DR_OUT);

    QvAudioMaster engine(nullptr);
    plug_test::test_doc doc;
    doc.app.engine = &engine;
    // The engine is reached through the document's app, so the document is attached before any DSP
    // object is created.
    root->SetDocument(&doc);
    // Declared after root, doc and engine and so destroyed before all three.
    std::unique_ptr<ug_base> dsp(root->CreateDspObject());
    ASSERT_NE(dsp, nullptr);
    // Building takes two steps: CreateDspObject() makes the tree and this call finishes it. Voices
    // and connectors are looked at only afterwards.
    ASSERT_NO_THROW(root->FinishDspBuild());
    ug_container* poly = voices->GetDspObject()->as_container();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->voice_count(), 16);
    // The sink reads the voices' filter through both container walls.
    CUG* sink = nullptr;
    // The synth's own filter has the same type and title but sits two containers down, so among
    // the root's children only the sink matches.
    for (CDocOb* d : root->GetChildren())
        if (auto* m = dynamic_cast<CUG*>(d); m && m->GetTitle() == "SV Filter") sink = m;
    ASSERT_NE(sink, nullptr);
    UPlug* in = sink->GetDspPin(sink->FindPlugByName("Signal"));
    ASSERT_NE(in, nullptr);
    // The wire in the root starts at the wall plug "Left" of the synth, which is fed by "Left" of
    // the voices and that by "Low Pass". A connector here shows that the chain was followed to an
    // end.
    EXPECT_FALSE(in->connectors.empty());
    // The document outlives dsp, which is freed at the end of this scope, so its pointers are
    // dropped first.
    root->ForgetDspObject();
}

TEST(ToolPatchBuilder, WholeDocumentLoadsInTheApplicationAndBuildsItsEngine) {
    container_test::register_container_test_types();
    // A copy, because the header is spliced into it while the other test goes on using the same
    // text.
    std::string json = instrument_patch;
    // The same patch with the plug-in document's header.
    json.replace(json.find("\"patch\""), 7, R"("document": {"unique_id": "Cvq1", "programs": 4}, "patch")");
    scratch_folder folder;
    write_file(folder.file("Organ.dat"), qv::patch::build_patch(json));
    CCorvaluneAppVST app;
    // The application is given the plug-in's path and finds the document next to it under the same
    // name with .dat. No Organ.so is written: the path alone is enough.
    ASSERT_TRUE(app.LoadDocument(folder.file("Organ.so").c_str()));
    CCorvaluneDocVST* doc = app.GetVstDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetUniqueId(), "Cvq1");
    patch_container* top = doc->GetTopModule();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->AsDocOb()->GetTitle(), "Synth");
    // Rate and block size are set before the engine is rebuilt, in the order a host announces them
    // before it starts audio.
    app.SetSampleRate(44100);
    app.SetBlockSize(512);
    ASSERT_TRUE(app.RebuildEngine(doc->GetRootContainer()));
    ASSERT_NE(app.GetEngine(), nullptr);
    ug_container* dsp = doc->GetRootContainer()->GetDspContainer();
    ASSERT_NE(dsp, nullptr);
}

TEST(ToolPatchBuilder, MistakesNameTheirPlace) {
    // Each row holds one mistake in a description that is otherwise as small as possible, so that
    // nothing else can be what is refused. A new check in the builder gets its row here; "what"
    // names the case when no error is thrown.
    struct row {
        const char* what;
        const char* json;
    } rows[] = {
        {"unknown type", R"({"patch": {"modules": [{"type": "No Such Type"}]}})"},
        {"unknown plug",
         R"({"patch": {"modules": [{"id": "o", "type": "Oscillator", "values": {"Pitchh": "1"}}]}})"},
        {"unknown key", R"({"patch": {"modules": [{"type": "Oscillator", "colour": 1}]}})"},
        {"unknown id", R"({"patch": {"wires": [{"from": ["a", "Audio Out"], "to": ["io", "Out"]}]}})"},
        {"two outputs",
         R"({"patch": {"modules": [{"id": "a", "type": "Oscillator"}, {"id": "b", "type": "Oscillator"}],
            "wires": [{"from": ["a", "Audio Out"], "to": ["b", "Audio Out"]}]}})"},
        {"a version before types were stored", R"({"version": 36, "patch": {}})"},
        {"a type without an old number in a version that stores numbers",
         R"({"version": 78, "patch": {"modules": [{"type": "Plug Test"}]}})"},
        {"values per program in a version that stores none",
         R"({"version": 95310, "patch": {"modules": [{"id": "p", "type": "Plug Test"}],
            "programs": [{"values": {"p": {"Patch In": "1"}}}]}})"},
        {"a module stored as a class of its own", R"({"patch": {"modules": [{"type": "Oscillator",
            "class": "CContainer"}]}})"},
        {"programs without a selector",
         R"({"patch": {"modules": [{"id": "c", "type": "Container", "programs": [{"name": "A"}]}]}})"},
        {"programs of an unknown module",
         R"({"patch": {"programs": [{"values": {"x": {"Patch In": "1"}}}]}})"},
        {"a plug not stored per program",
         R"({"patch": {"modules": [{"id": "p", "type": "Plug Test"}],
            "programs": [{"values": {"p": {"Float In": "1"}}}]}})"},
        {"a program's unknown key", R"({"patch": {"programs": [{"nmae": "A"}]}})"},
        {"a value for a module that is no control",
         R"({"patch": {"modules": [{"id": "p", "type": "Plug Test", "value": "1"}]}})"},
        {"a program value for a module that is no control",
         R"({"patch": {"modules": [{"id": "p", "type": "Plug Test"}], "programs": [{"values": {"p": "1"}}]}})"},
        {"a control's unknown key",
         R"({"patch": {"modules": [{"id": "s", "type": "Slider", "valeu": "1"}]}})"},
        {"a panel rect of three numbers",
         R"({"patch": {"modules": [{"id": "s", "type": "Slider", "panel_rect": [1, 2, 3]}]}})"},
        {"a panel rect for a module that is no control",
         R"({"patch": {"modules": [{"id": "o", "type": "Oscillator", "panel_rect": [1, 2, 3, 4]}]}})"},
        {"a panel group's values",
         R"({"patch": {"modules": [{"type": "Panel Group", "values": {"Title": "A"}}]}})"},
        {"a sub panel's unknown scroll bars",
         R"({"patch": {"modules": [{"type": "Sub Panel", "scroll_bars": "Fit"}]}})"},
        {"a sub panel's title", R"({"patch": {"modules": [{"type": "Sub Panel", "title": "A"}]}})"},
        {"a member of no module",
         R"({"patch": {"modules": [{"type": "Paged Group", "members": [["nobody", 0]]}]}})"},
        {"a tab box among its own members",
         R"({"patch": {"modules": [{"id": "t", "type": "Paged Group", "members": [["t", 0]]}]}})"},
        {"two boxes holding each other",
         R"({"patch": {"modules": [{"id": "a", "type": "Paged Group", "members": [["b", 0]]},
            {"id": "b", "type": "Paged Group", "members": [["a", 0]]}]}})"},
        {"a member on a negative page",
         R"({"patch": {"modules": [{"id": "i", "type": "Image"},
            {"type": "Paged Group", "members": [["i", -1]]}]}})"},
        {"a control group child that is no panel object",
         R"({"patch": {"modules": [{"type": "Control Group", "children": [{"type": "Oscillator"}]}]}})"},
        {"a watched plug without a name",
         R"({"patch": {"modules": [{"type": "Control Plugs", "plugs": [{"datatype": "audio"}]}]}})"},
        {"a watched plug of a data type it cannot watch",
         R"({"patch": {"modules": [{"type": "Control Plugs", "plugs": [{"name": "M", "datatype": "midi"}]}]}})"},
        {"a file filter on an audio watched plug",
         R"({"patch": {"modules": [{"type": "Control Plugs", "plugs": [{"name": "L", "list": "*.wav"}]}]}})"},
        {"two watched plugs of one name",
         R"({"patch": {"modules": [{"type": "Control Plugs", "plugs": [{"name": "L"}, {"name": "L"}]}]}})"},
        {"watched plugs on another module",
         R"({"patch": {"modules": [{"type": "Oscillator", "plugs": [{"name": "L"}]}]}})"},
        {"a control group child's unknown key",
         R"({"patch": {"modules": [{"type": "Control Group", "children": [{"type": "Image", "id": "x"}]}]}})"},
    };
    // Needed for the rows that use "Plug Test": unregistered, they would be refused as an unknown
    // type and would pass without testing what they name.
    plug_test::register_test_types();
    // Only the type of the error is checked here. Texts and line numbers are compared in the tests
    // on misspelt names and feedback loops.
    for (const row& r : rows) EXPECT_THROW(qv::patch::build_patch(r.json), qv::json::error) << r.what;
}

TEST(ToolPatchBuilder, ProgramsAndPerProgramValuesLoadIntoTheSelectorsContainer) {
    plug_test::register_test_types();
    // The second module's plug is in no program: its own value everywhere.
    const std::string json = R"({"patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top",
       "modules": [
         {"id": "a", "type": "Plug Test", "title": "Cutoff", "values": {"Patch In": "0.75"}},
         {"id": "b", "type": "Plug Test", "title": "Attack"},
         {"type": "Patch Select"}
       ],
       "programs": [{"name": "Soft", "values": {"a": {"Patch In": "0.25"}}},
                    {"values": {"a": {"Patch In": "-3"}}},
                    {"name": "Hard"}]}
    ]}})";
    // The programs belong to "Top", which holds the "Patch Select". The same key on a container
    // without a selector is refused.
    std::unique_ptr<CContainer> root = load(json);
    ASSERT_TRUE(root);
    CContainer* top = child_container(root.get(), "Top");
    ASSERT_NE(top, nullptr);
    CPatchManager* m = top->GetPatchManager();
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, root->GetPatchManager()) << "the selector's container has programs of its own";
    EXPECT_EQ(m->GetProgramName(0), "Soft");
    // The second program has no name in the description and gets one made from its number, counted
    // from 1.
    EXPECT_EQ(m->GetProgramName(1), "Patch   2");
    EXPECT_EQ(m->GetProgramName(2), "Hard");

    // Fixed keys in plug order, named after their modules, bound to the plugs.
    ASSERT_EQ(m->GetParameterCount(), 2);
    auto* cutoff = dynamic_cast<PatchParameterFloat*>(m->FindByKey(1));
    auto* attack = dynamic_cast<PatchParameterFloat*>(m->FindByKey(2));
    ASSERT_TRUE(cutoff && attack);
    EXPECT_EQ(cutoff->GetName(), "Cutoff");
    EXPECT_EQ(attack->GetName(), "Attack");
    // The parameter must point at the very plug in the loaded tree, not merely carry an equal name
    // and value.
    EXPECT_EQ(cutoff->GetPlug(), child_module(top, "Cutoff")->FindPlugByName("Patch In"));
    // Program 0 has its own 0.25 and program 1 its own -3. Program 2 has a name but no values and
    // 127 is not described at all, so both fall back to the plug's 0.75. "Attack" is 0.5
    // throughout, the value its plug has without a description.
    const struct {
        int program;
        float cutoff, attack;
    } slots[] = {{0, 0.25f, 0.5f}, {1, -3.0f, 0.5f}, {2, 0.75f, 0.5f}, {127, 0.75f, 0.5f}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.program);
        EXPECT_EQ(cutoff->GetProgramValue(s.program), s.cutoff);
        EXPECT_EQ(attack->GetProgramValue(s.program), s.attack);
    }
    // The description gives the plug 0.75, but program 0 is current after loading and its 0.25 is
    // what the plug shows.
    EXPECT_EQ(child_module(top, "Cutoff")->FindPlugByName("Patch In")->GetValueText().c_str(),
              std::string("0.25"))
        << "the current program's value is the plug's";
    // The root keeps none of them.
    EXPECT_EQ(root->GetPatchManager()->GetParameterCount(), 0);
}

TEST(ToolPatchBuilder, MisspeltNamesGetTheNearestValidOnes) {
    // The suggestion is searched for as a part of the message, so the text around it may change.
    // The rows cover types, plugs, module ids, titles and keys at different levels; "oscillator"
    // differs from the real name only in case.
    const struct {
        const char* json;
        const char* suggestion;
    } rows[] = {
        {R"({"patch": {"modules": [{"type": "SV Filtr"}]}})", R"((did you mean "SV Filter"?))"},
        {R"({"patch": {"modules": [{"type": "oscillator"}]}})", R"("Oscillator")"},
        {R"({"patch": {"modules": [{"id": "f", "type": "SV Filter", "values": {"Pich": "1"}}]}})",
         R"(has no plug "Pich" (did you mean "Pitch"?))"},
        {R"({"patch": {"modules": [{"type": "SV Filter", "titel": "x"}]}})",
         R"(has no key "titel" (did you mean "title"?))"},
        {R"({"patch": {"modules": [{"id": "filter", "type": "SV Filter"}],
            "wires": [{"from": ["filtre", "Low Pass"], "to": ["io", "Out"]}]}})",
         R"(no module with the id "filtre" in this container (did you mean "filter"?))"},
        {R"({"patch": {"modules": [{"id": "f", "type": "SV Filter"}],
            "wires": [{"from": ["f", "Lowpass"], "to": ["io", "Out"]}]}})",
         R"((did you mean "Low Pass"?))"},
        {R"({"document": {"program_count": 4}, "patch": {"modules": [{"type": "Container"}]}})",
         R"((did you mean "programs"?))"},
        {R"({"pacth": {}})", R"((did you mean "patch"?))"},
        {R"({"patch": {"modules": [{"type": "Container", "title": "Strings"},
            {"type": "Sub Panel", "source": "Strigns"}]}})",
         R"(titled "Strigns" in this container (did you mean "Strings"?))"},
    };
    for (const auto& r : rows) {
        try {
            qv::patch::build_patch(r.json);
            // Reached only when no error was thrown. Without it a description that is wrongly
            // accepted would pass.
            ADD_FAILURE() << r.json;
        } catch (const qv::json::error& e) {
            EXPECT_NE(std::string(e.what()).find(r.suggestion), std::string::npos) << e.what();
        }
    }
    // Nothing near: no suggestion.
    try {
        // Resembles no known type, so the builder has to keep quiet: a far-fetched suggestion
        // would mislead more than none.
        qv::patch::build_patch(R"({"patch": {"modules": [{"type": "Zzzzqqq"}]}})");
        ADD_FAILURE();
    } catch (const qv::json::error& e) {
        EXPECT_EQ(std::string(e.what()).find("did you mean"), std::string::npos) << e.what();
    }
}

TEST(ToolPatchBuilder, FeedbackLoopsAreRefusedNamingTheirModules) {
    const struct {
        const char* what;
        const char* json;
        const char* message;
        int line;
    } rows[] = {
        {"two modules", R"({"patch": {"modules": [
            {"id": "a", "type": "SV Filter"},
            {"id": "b", "type": "SV Filter"}],
          "wires": [{"from": ["a", "Low Pass"], "to": ["b", "Signal"]},
                    {"from": ["b", "Low Pass"], "to": ["a", "Signal"]}]}})",
         R"(feedback loop through "b" (SV Filter) and "a" (SV Filter))", 3},
        {"a module wired to itself", R"({"patch": {"modules": [
            {"id": "a", "type": "SV Filter"}],
          "wires": [{"from": ["a", "Low Pass"], "to": ["a", "Signal"]}]}})",
         R"(the module "a" (SV Filter) is wired to itself)", 2},
        {"through a container wall", R"({"patch": {"modules": [
          {"id": "top", "type": "Container", "modules": [
            {"id": "inner", "type": "Container", "modules": [{"id": "f", "type": "SV Filter"}],
             "wires": [{"from": ["io", "In"], "to": ["f", "Signal"]},
                       {"from": ["f", "Band Pass"], "to": ["io", "Out"]}]},
            {"id": "mix", "type": "VCA"}],
           "wires": [{"from": ["inner", "Out"], "to": ["mix", "Signal"]},
                     {"from": ["mix", "Output"], "to": ["inner", "In"]}]}]}})",
         R"(feedback loop through "top/mix" (VCA) and "top/inner/f" (SV Filter))", 6},
        // Two wires into one plug meet in a helper of the engine's own: the
        // loop is named by the module it returns to, not as one wired to itself.
        {"into a plug with a second wire", R"({"patch": {"modules": [
          {"id": "fx", "type": "Container", "modules": [
            {"id": "a", "type": "SV Filter"},
            {"id": "b", "type": "SV Filter"}],
           "wires": [{"from": ["io", "In"], "to": ["a", "Signal"]},
                     {"from": ["a", "Low Pass"], "to": ["b", "Signal"]},
                     {"from": ["b", "Low Pass"], "to": ["a", "Signal"]}]}]}})",
         R"(the wires make a feedback loop back into "fx/a" (SV Filter))", 3},
    };
    for (const auto& r : rows) {
        try {
            qv::patch::build_patch(r.json);
            ADD_FAILURE() << r.what;
        } catch (const qv::json::error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << r.what << ": " << e.what();
            // Compared apart from the message, since the error carries its line as a field of its
            // own.
            EXPECT_EQ(e.line, r.line) << r.what;
        }
    }
    // The same modules in a chain are fine.
    EXPECT_NO_THROW(qv::patch::build_patch(R"({"patch": {"modules": [
        {"id": "a", "type": "SV Filter"}, {"id": "b", "type": "SV Filter"}],
      "wires": [{"from": ["a", "Low Pass"], "to": ["b", "Signal"]}]}})"));
}

TEST(ToolPatchBuilder, PanelControlsKeepTheirValuesPerProgram) {
    // Written over the take-over of the wired input: the slider's title,
    // bounds and value are the description's.
    const std::string json = R"({"patch": {"modules": [
      {"id": "top", "type": "Container", "title": "Top",
       "modules": [
         {"id": "cut", "type": "Slider", "title": "Brightness", "value": "4",
          "values": {"Lo Value": "1", "Hi Value": "9", "Appearance": "3"}, "panel_rect": [10, 20, 60, 90]},
         {"id": "res", "type": "Slider"},
         {"id": "name", "type": "Text Entry", "title": "Name", "value": "kick.wav"},
         {"id": "button", "type": "Button", "value": "1"},
         {"id": "filter", "type": "SV Filter", "values": {"Resonance": "2"}},
         {"type": "Patch Select"}
       ],
       "wires": [{"from": ["cut", "Signal Out"], "to": ["filter", "Pitch"]},
                 {"from": ["res", "Signal Out"], "to": ["filter", "Resonance"]}],
       "programs": [{"name": "Dark", "values": {"cut": "2.5", "name": "a.wav"}}, {"name": "Bright"}]}
    ]}})";
    std::unique_ptr<CContainer> root = load(json);
    ASSERT_TRUE(root);
    CContainer* top = child_container(root.get(), "Top");
    ASSERT_NE(top, nullptr);
    auto* cut = dynamic_cast<CControl*>(child_module(top, "Brightness"));
    // This slider has no title in the description. It is found as "Resonance" because it took the
    // name of the filter input it is wired to.
    auto* res = dynamic_cast<CControl*>(child_module(top, "Resonance"));
    auto* name = dynamic_cast<CControl*>(child_module(top, "Name"));
    auto* button = dynamic_cast<CControl*>(child_module(top, "Button"));
    ASSERT_TRUE(cut && res && name && button);
    // The class stored for each control is chosen by its type; the description names none. Reading
    // the document back makes objects of these classes, which is how the choice can be seen here.
    EXPECT_STREQ(cut->GetRuntimeClass()->m_lpszClassName, "Ctl_Slider");
    EXPECT_STREQ(name->GetRuntimeClass()->m_lpszClassName, "Ctl_Text");
    EXPECT_STREQ(button->GetRuntimeClass()->m_lpszClassName, "Ctl_PushButton");
    EXPECT_STREQ(child_module(top, "Patch Select")->GetRuntimeClass()->m_lpszClassName, "Ctl_PatchSel");

    // Program 0 lists its own values for "cut" and "name". Program 1 has only a name and 127 is
    // not described, so both show the controls' own 4 and "kick.wav".
    const struct {
        int program;
        double cut;
        const char* name;
    } slots[] = {{0, 2.5, "a.wav"}, {1, 4, "kick.wav"}, {127, 4, "kick.wav"}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.program);
        EXPECT_DOUBLE_EQ(cut->GetSlotDouble(s.program), s.cut);
        EXPECT_EQ(name->GetSlotText(s.program), s.name);
        // A wired slider without a value of its own takes its input's.
        EXPECT_DOUBLE_EQ(res->GetSlotDouble(s.program), 2.0);
    }
    EXPECT_EQ(cut->GetRect(VIEW_PANEL), CRect(10, 20, 60, 90));
    EXPECT_EQ(cut->FindPlugByName("Lo Value")->GetValueText(), "1");
    EXPECT_EQ(cut->FindPlugByName("Hi Value")->GetValueText(), "9");
    EXPECT_EQ(cut->FindPlugByName("Signal Out")->GetLineCount(), 1);
    // The old button's "Ignore Program Change" is "0": a value per program.
    EXPECT_EQ(button->GetSlotCount(), 128);
    // The description gives the button one value and no program changes it, so the first and the
    // last slot must both hold it.
    EXPECT_DOUBLE_EQ(button->GetSlotDouble(0), 1.0);
    EXPECT_DOUBLE_EQ(button->GetSlotDouble(127), 1.0);
    EXPECT_EQ(top->GetPatchName(1), "Bright");
}

// "plugs" of a "Control Plugs" are its watched plugs, each with the feature
// plug that hands on what it watches; a wire end that names both takes the
// one the other end can be wired to.
TEST(ToolPatchBuilder, WatchedPlugsAreMadeWithTheFeaturePlugsThatHandThemOn) {
    // Wire ends that say just "Level" could mean either of two plugs of the watching module. The
    // wire from "volts" needs an input and takes the watched plug; the wire to "mem" needs an
    // output and takes the feature plug.
    std::unique_ptr<CContainer> root = load(R"({"patch": {"modules": [{"type": "Container", "title": "Top",
      "modules": [
        {"id": "volts", "type": "Fixed Values", "values": {"Spare Value": "5"}},
        {"id": "watch", "type": "Control Plugs", "title": "Watch",
         "plugs": [{"name": "Level"}, {"name": "File", "datatype": "text", "list": "*.wav", "value": "a.wav"},
                   {"name": "Back", "direction": "out", "datatype": "float"}]},
        {"id": "mem", "type": "PatchMemFloatIn"}],
      "wires": [{"from": ["volts", "Spare Value"], "to": ["watch", "Level"]},
                {"from": ["watch", "Level"], "to": ["mem", "Value"]}]}]}})");
    ASSERT_TRUE(root);
    CContainer* top = child_container(root.get(), "Top");
    CUG* watch = child_module(top, "Watch");
    ASSERT_NE(watch, nullptr);
    std::vector<std::string> kinds;
    // Each line is class, name, direction, datatype and number of wires, so one comparison covers
    // order, kind and wiring of all the plugs.
    for (CPlug2* p : watch->GetPlugs())
        kinds.push_back(std::string(p->GetRuntimeClass()->m_lpszClassName) + " " + p->GetName().c_str() + " " +
                        std::to_string(p->GetDirection()) + " " + std::to_string(p->GetDatatype()) + " " +
                        std::to_string(p->GetLineCount()));
    // The feature plugs come first, then an unnamed plug, then the watched ones in the order
    // described. A pair faces opposite ways: "Back" is 0 as a feature and 1 as a watched plug. The
    // 1 at the end of both "Level" lines shows that each end took one wire.
    EXPECT_EQ(kinds, (std::vector<std::string>{"CPlugFeature Level 1 6 1", "CPlugFeature File 1 1 0",
                                               "CPlugFeature Back 0 6 0", "CPlugNameable  1 5 0",
                                               "CPlugControled Level 0 5 1", "CPlugControled File 0 1 0",
                                               "CPlugControled Back 1 6 0"}));
    EXPECT_EQ(watch->FindPlug(DR_IN, DT_TEXT, 0)->GetValueText(), "a.wav");
    EXPECT_EQ(watch->FindPlug(DR_IN, DT_TEXT, 0)->GetFileFilter(), "*.wav");
    // The relay of "Level" is bound to the variable of "Value".
    CUG* mem = child_module(top, "PatchMemFloatIn");
    ASSERT_NE(mem, nullptr);
    // Index 4 is the watched "Level", after three feature plugs and the unnamed one. Adding a
    // watched plug to the description would shift it.
    auto* relay = dynamic_cast<generic_control*>(watch->GetPlugs()[4]->GetValueHolder());
    ASSERT_NE(relay, nullptr);
    // Compares addresses: the relay must share the variable of "Value", not hold a copy of what it
    // contains.
    EXPECT_EQ(relay->GetFeature(), mem->FindPlugByName("Value")->GetFeatureVariable());
}

TEST(ToolPatchBuilder, MetersDisplaysConsolesAndWatchedPlugsAreWrittenAsTheirOwnClasses) {
    const struct {
        const char* type;
        const char* cls;
    } kinds[] = {
        {"LED Indicator", "Ctl_LED"},   {"Peak Meter", "Ctl_PeakMeter"}, {"Volt Meter", "Ctl_VoltMeter"},
        {"Freq Response Test", "Ctl_FreqResp"}, {"Monitor", "Ctl_tty"}, {"MIDI Monitor", "Ctl_tty"},
        {"Control Plugs", "CControlPlugs"},
    };
    // The description is put together from the table, so a new kind needs only its row.
    std::string modules;
    int n = 0;
    for (const auto& k : kinds) {
        if (n) modules += ",";
        // Every one but the plugs module has a place on the panel.
        const std::string rect = std::string(k.cls) == "CControlPlugs"
                                     ? ""
                                     : ", \"panel_rect\": [" + std::to_string(10 * n) + ", 5, 40, 60]";
        // The titles m0, m1 and so on tell the modules apart, since two rows share the class
        // "Ctl_tty". n is raised here, after the rectangle has used it.
        modules += "{\"type\": \"" + std::string(k.type) + "\", \"title\": \"m" + std::to_string(n++) + "\"" + rect + "}";
    }
    std::unique_ptr<CContainer> root =
        load(R"({"patch": {"modules": [{"type": "Container", "title": "Top", "modules": [)" + modules + "]}]}}");
    ASSERT_TRUE(root);
    CContainer* top = child_container(root.get(), "Top");
    ASSERT_NE(top, nullptr);
    // The second walk must go through the table in the same order, as titles and rectangles are
    // worked out from n again.
    n = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        CUG* m = child_module(top, ("m" + std::to_string(n)).c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->GetRuntimeClass()->m_lpszClassName, k.cls);
        if (std::string(k.cls) != "CControlPlugs") {
            EXPECT_EQ(m->GetRect(VIEW_PANEL), CRect(10 * n, 5, 40, 60));
        }
        ++n;
    }
}

namespace {

// The tool's own list of types, as a user reads it.
std::string listed_modules_json() {
    FILE* p = popen((std::string(QV_QVPATCH) + " --list-modules --json").c_str(), "r");
    std::string out;
    // A tool that cannot be started gives an empty text, not an error of its own.
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// Makes a JSON string of a name or default. Only quotes and backslashes are escaped, so the text
// must not contain control characters.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

// Every type the tool lists can be described: placed in a container, its
// inputs given their defaults by name, and a plug of it wired (by its
// number) through the container's wall; the patch then loads.
TEST(ToolPatchBuilder, ASubPanelShowsTheContainerItNames) {
    // The shown container comes after the sub panel in the description.
    std::unique_ptr<CContainer> root = load(R"({"patch": {"modules": [
        {"type": "Sub Panel", "source": "Strings", "scroll_bars": "None", "panel_rect": [10, 20, 310, 220]},
        {"type": "Container", "title": "Strings"}]}})");
    ASSERT_TRUE(root);
    CPortal* sub_panel = nullptr;
    // The sub panel is found by its class, since it has no title: the builder refuses one.
    for (CDocOb* d : root->GetChildren())
        if (auto* p = dynamic_cast<CPortal*>(d)) sub_panel = p;
    ASSERT_NE(sub_panel, nullptr);
    ASSERT_NE(sub_panel->FindSubPanelSource(), nullptr);
    // The source is written by title and has to lead to the container object itself, although that
    // one was not yet described when the sub panel was.
    EXPECT_EQ(sub_panel->FindSubPanelSource(), child_container(root.get(), "Strings"));
    EXPECT_EQ(sub_panel->GetScrollBarsMode(), CPortal::SCROLL_NONE);
    EXPECT_EQ(sub_panel->GetRect(VIEW_PANEL), CRect(10, 20, 310, 220));
}

TEST(ToolPatchBuilder, EveryListedTypeCanBePlacedWiredAndGivenValues) {
    register_shell_classes(); // the hosted plug-in's class too
    const qv::json::value doc = qv::json::parse(listed_modules_json());
    // If the tool's answer is no object or has no such key, the check below stops the test before
    // the loop uses it.
    const qv::json::value* modules = doc.is_object() ? doc.find("modules") : nullptr;
    ASSERT_NE(modules, nullptr);
    size_t wired = 0, valued = 0;
    for (const qv::json::value& m : modules->as_array()) {
        const std::string type = m.find("id")->as_string();
        SCOPED_TRACE(type);
        std::string values, wire;
        // Plug names may repeat within a type, but a JSON object needs each key once, so only the
        // first input of a name gets a value.
        std::set<std::string> seen;
        const auto& plugs = m.find("plugs")->as_array();
        for (size_t i = 0; i < plugs.size(); ++i) {
            const std::string name = plugs[i].find("name")->as_string();
            const std::string direction = plugs[i].find("direction")->as_string();
            const std::string fallback = plugs[i].find("default")->as_string();
            const bool input = direction == "in" || direction == "parameter";
            // The order of the conditions matters: the name is noted before the default is looked
            // at. A first input with an empty default therefore uses up its name, and a later one
            // of the same name gets no value either.
            if (input && !name.empty() && seen.insert(name).second && !fallback.empty())
                values += (values.empty() ? "" : ", ") + quoted(name) + ": " + quoted(fallback);
            // One wire per type is enough, so once it is written the other plugs only add values.
            // Parameters are passed over, as is the datatype "vst param".
            if (!wire.empty() || (direction != "in" && direction != "out") || plugs[i].find("datatype")->as_string() == "vst param")
                continue;
            // The plug is given by its place in the tool's list, because names can be empty or
            // shared. i must therefore count every plug, including those skipped above.
            const std::string here = "[\"m\", " + std::to_string(i) + "]", wall = "[\"io\", \"Wall\"]";
            // An input is fed from the wall and an output feeds it, so the container's "Wall" plug
            // becomes an input or an output to suit.
            wire = "{\"from\": " + (direction == "in" ? wall : here) + ", \"to\": " + (direction == "in" ? here : wall) + "}";
        }
        // A type with no plug to wire leaves "wires" as an empty list, and one without defaults
        // leaves "values" out; both must still load.
        const std::string json = R"({"patch": {"modules": [{"id": "top", "type": "Container", "title": "Top",
            "modules": [{"id": "m", "type": )" + quoted(type) + (values.empty() ? "" : ", \"values\": {" + values + "}") +
                                 "}], \"wires\": [" + wire + "]}]}}";
        // Declared outside the try block so that it can be used after it. A type that throws is
        // reported with its description and the loop goes on, so one run shows all types that
        // throw.
        std::unique_ptr<CContainer> root;
        try {
            root = load(json);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << json;
            continue;
        }
        ASSERT_TRUE(root);
        CContainer* top = child_container(root.get(), "Top");
        ASSERT_NE(top, nullptr);
        bool found = false;
        // Compares the module type's id and not the title, because the id is what the description
        // asked for.
        for (CDocOb* d : top->GetChildren())
            if (d->GetModuleType() && d->GetModuleType()->GetUniqueId() == type.c_str()) found = true;
        EXPECT_TRUE(found) << json;
        // Counts the types that really had a wire or a value.
        wired += !wire.empty();
        valued += !values.empty();
    }
    // Guards against a hollow pass: with a short list, or with changed key values in the tool's
    // output, the loop could succeed while wiring next to nothing.
    EXPECT_GT(wired, 100u);
    EXPECT_GT(valued, 100u);
}
