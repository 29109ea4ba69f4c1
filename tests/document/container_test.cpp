// Containers: their stored record (child order, the two list forms, refused
// child lists), the engine build of nested containers (merging, voices,
// wires through container walls, the note-source check) and the document
// iterators over them.
#include "document/CContainer.h"
#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/CPatchManager.h"
#include "document/CPortal.h"
#include "document/CUG.h"
#include "document/doc_iterators.h"
#include "document/generic_parameter.h"
#include "document/variable.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/QvAudioMaster.h"
#include "engine/QvException.h"
#include "engine/Voice.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "tools/patchwriter/patch_writer.h"

#include "tests/document/container_fixture.h"
#include "tests/document/plugs_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using container_test::register_container_test_types;
using container_test::voices_type;

template <class T = CUG> T* make(const char* type_id) {
    register_container_test_types();
    auto* m = dynamic_cast<T*>(CDocOb::CreateModuleByName(type_id));
    EXPECT_NE(m, nullptr) << type_id;
    return m;
}

// A new module of the type in the container, set up.
template <class T = CUG> T* add(CContainer* c, const char* type_id) {
    T* m = make<T>(type_id);
    c->AddChild(m);
    m->Setup(false);
    return m;
}

CPlug2* plug(CUG* m, const char* name) {
    CPlug2* p = m->FindPlugByName(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// Connects an output to the spare of the container's I/O module and
// answers the container's plug that now carries the signal outwards.
CPlug2* wire_out(CContainer* c, CPlug2* from) {
    CUG* io = c->EnsureIoModule();
    CPlug2* spare = plug(io, "Spare");
    EXPECT_NE(from->ConnectTo(spare), nullptr);
    EXPECT_NE(spare->GetPartner(), nullptr);
    return spare->GetPartner();
}

// The root as a loader makes it: no parent, set up after the load.
std::unique_ptr<CContainer> read_root(const std::string& json) {
    register_container_test_types();
    const int version = static_cast<int>(qv::json::parse(json).find("version")->as_int());
    std::vector<uint8_t> bytes = qv::patch::write_patch(json);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(version);
    std::unique_ptr<CContainer> root;
    try {
        root.reset(dynamic_cast<CContainer*>(ar.ReadObject(QV_RUNTIME_CLASS(CContainer))));
    } catch (...) {
        root.release();
        ar.DeleteUnclaimed();
        throw;
    }
    ar.DeleteUnclaimed();
    if (!root) return root;
    root->SetParentRecursive(nullptr);
    root->Setup(true);
    return root;
}

std::vector<std::string> titles(const CContainer* c) {
    std::vector<std::string> out;
    for (CDocOb* d : c->GetChildren()) {
        if (dynamic_cast<CLine2*>(d))
            out.push_back("wire");
        else if (auto* m = dynamic_cast<CUG*>(d))
            out.push_back(m->GetTitle().c_str());
        else
            out.push_back("?");
    }
    return out;
}

std::string module_node(const char* id, const char* title, const std::string& plugs = "") {
    return std::string(R"({"class": "CUG", "id": ")") + id + R"(", "type": "Plug Test", "title": ")" + title +
           R"(", "plugs": [)" + plugs + "]}";
}

// A container holding modules A, B and C (read in that order) and a wire
// from A's output to C's input.
std::string three_modules_and_a_wire(int version, const std::string& extra_children = "") {
    const std::string a =
        module_node("a", "A",
                    R"({"class": "CPlug2", "id": "a_out", "pin": 2, "wires": [{"class": "CLine2", "id": "w",
            "source": {"ref": "a_out"}, "destination": {"ref": "c_in"}}]})");
    const std::string c =
        module_node("c", "C", R"({"class": "CPlug2", "id": "c_in", "pin": 0, "wires": [{"ref": "w"}]})");
    return "{\"version\": " + std::to_string(version) +
           R"(, "content": [{"object": {"class": "CContainer", "type": "Container", "title": "Box",
               "children": [)" +
           a + "," + module_node("b", "B") + "," + c + R"(, {"ref": "w"})" + extra_children + "]}}]}";
}

} // namespace

TEST(DocContainer, ChildOrderAndBothListForms) {
    // Below 95321 the list is counted, from 95321 it ends with a null.
    for (int version : {95320, 95321}) {
        std::unique_ptr<CContainer> root = read_root(three_modules_and_a_wire(version));
        ASSERT_TRUE(root) << version;
        EXPECT_EQ(titles(root.get()), (std::vector<std::string>{"C", "B", "A", "wire"})) << version;
        auto* wire = dynamic_cast<CLine2*>(root->GetChildren().back());
        ASSERT_NE(wire, nullptr);
        EXPECT_EQ(wire->GetParent(), root.get());
        EXPECT_EQ(wire->GetSource()->GetOwner()->GetTitle(), "A");
        EXPECT_EQ(wire->GetDestination()->GetOwner()->GetTitle(), "C");
        EXPECT_EQ(root->GetModuleType(), ModuleRegistry::Instance().LookupModule("Container"));
    }
}

TEST(DocContainer, RefusedChildListsFailTheLoadAndLeakNothing) {
    struct row {
        const char* what;
        std::string json;
    } rows[] = {
        {"itself", R"({"version": 95321, "content": [{"object": {"class": "CContainer", "id": "me",
            "type": "Container", "children": [{"ref": "me"}]}}]})"},
        {"twice", three_modules_and_a_wire(95321, R"(, {"ref": "b"})")},
        {"an enclosing container",
         R"({"version": 95321, "content": [{"object": {"class": "CContainer", "id": "outer",
            "type": "Container", "children": [{"class": "CContainer", "type": "Container",
            "children": [{"ref": "outer"}]}]}}]})"},
    };
    for (const row& r : rows) EXPECT_THROW(read_root(r.json), CArchiveException) << r.what;
}

TEST(DocContainer, ChildrenThatAreNotDocumentObjectsAreIgnoredAndFreed) {
    // A plug listed as a child is no document object: it is skipped, and
    // the load frees it (the sanitizer build catches a leak).
    std::unique_ptr<CContainer> root =
        read_root(R"({"version": 95321, "content": [{"object": {"class": "CContainer", "type": "Container",
            "children": [{"class": "CPlug2", "pin": 0}, )" +
                  module_node("a", "A") + "]}}]}");
    ASSERT_TRUE(root);
    EXPECT_EQ(titles(root.get()), std::vector<std::string>{"A"});
}

namespace {

// root > top container > polyphonic container (voice allocator and two
// oscillators, both wired out through its wall) > out to a filter in top,
// whose output leaves top through top's wall to a filter in the root.
struct two_level_patch {
    QvAudioMaster engine{nullptr};
    plug_test::test_doc doc;
    std::unique_ptr<CContainer> root{make<CContainer>("Container")};
    CContainer* top = nullptr;
    CContainer* poly = nullptr;
    CUG* osc1 = nullptr;
    CUG* osc2 = nullptr;
    CUG* inner_filter = nullptr;
    CUG* outer_filter = nullptr;

    two_level_patch() {
        doc.app.engine = &engine;
        root->SetDocument(&doc);
        root->Setup(false);
        top = add<CContainer>(root.get(), "Container");
        poly = add<CContainer>(top, "Container");
        add(poly, voices_type);
        osc1 = add(poly, "Oscillator");
        osc2 = add(poly, "Oscillator");
        CPlug2* poly_out = wire_out(poly, plug(osc1, "Audio Out"));
        // The second oscillator meets the first at the same wall plug.
        EXPECT_NE(plug(osc2, "Audio Out")->ConnectTo(poly_out->GetPartner()), nullptr);
        inner_filter = add(top, "SV Filter");
        EXPECT_NE(poly_out->ConnectTo(plug(inner_filter, "Signal")), nullptr);
        CPlug2* top_out = wire_out(top, plug(inner_filter, "Low Pass"));
        outer_filter = add(root.get(), "SV Filter");
        EXPECT_NE(top_out->ConnectTo(plug(outer_filter, "Signal")), nullptr);
    }
};

} // namespace

TEST(DocContainer, TwoLevelPatchBuildsAFlatSortedGraphWithVoices) {
    two_level_patch p;
    ASSERT_TRUE(p.poly->HasNoVoiceAllocator() == false);
    ASSERT_TRUE(p.top->HasNoVoiceAllocator());
    std::unique_ptr<ug_base> dsp(p.root->CreateDspObject());
    ASSERT_NE(dsp, nullptr);
    ug_container* root = dsp->as_container();
    ASSERT_NE(root, nullptr);
    // top has no voice allocator: its modules joined the root's container;
    // the polyphonic one is a DSP container of its own.
    ug_container* poly = p.poly->GetDspObject()->as_container();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(p.inner_filter->GetDspObject()->get_parent_container(), root);
    EXPECT_EQ(p.osc1->GetDspObject()->get_parent_container(), poly);
    ASSERT_NO_THROW(p.root->FinishDspBuild());

    // Six voices (the default polyphony), each with its own note source;
    // the oscillators are on no note path, so voice 0 keeps them.
    EXPECT_EQ(poly->voice_count(), 6);
    auto count = [](const Voice* v, const char* name) {
        int n = 0;
        for (ug_base* m : v->modules)
            if (m->get_module_name() == name) ++n;
        return n;
    };
    for (int v = 1; v < poly->voice_count(); ++v) EXPECT_EQ(count(poly->GetVoice(v), voices_type), 1) << v;
    EXPECT_EQ(count(poly->GetVoice(0), "Oscillator"), 2);
    // Two oscillators feed one wall plug: one fan-in adder in voice 0.
    EXPECT_EQ(count(poly->GetVoice(0), "ug_adder"), 1);

    // Sources run before sinks: the oscillators' numbers are above the
    // inner filter's, which is above the outer filter's.
    const ug_base* inner = p.inner_filter->GetDspObject();
    const ug_base* outer = p.outer_filter->GetDspObject();
    EXPECT_GT(inner->sort_number, outer->sort_number);
    EXPECT_GT(p.osc1->GetDspObject()->sort_number, inner->sort_number);
    EXPECT_GT(p.osc2->GetDspObject()->sort_number, inner->sort_number);
    // The filter in top reads the voices directly, not the wall.
    UPlug* signal = p.inner_filter->GetDspPin(plug(p.inner_filter, "Signal"));
    ASSERT_NE(signal, nullptr);
    ASSERT_FALSE(signal->connectors.empty());
    p.root->ForgetDspObject();
}

TEST(DocContainer, NoteSourcesInAContainerAndItsParentThrowCode2) {
    {
        two_level_patch p;
        // A second note source in top, above the polyphonic container's.
        add(p.top, voices_type);
        try {
            std::unique_ptr<ug_base> dsp(p.root->CreateDspObject());
            ADD_FAILURE() << "no exception";
        } catch (const QvException& e) {
            EXPECT_EQ(e.GetCode(), QvException::second_note_source);
        }
        // Nothing of the failed build stays behind.
        EXPECT_EQ(p.osc1->GetDspObject(), nullptr);
        EXPECT_EQ(p.root->GetDspObject(), nullptr);
    }
    {
        two_level_patch p;
        // A sibling polyphonic container with its own note source is fine.
        auto* sibling = add<CContainer>(p.top, "Container");
        add(sibling, voices_type);
        std::unique_ptr<ug_base> dsp;
        EXPECT_NO_THROW(dsp.reset(p.root->CreateDspObject()));
        p.root->ForgetDspObject();
    }
}

TEST(DocContainer, SwitchedOffContainerBuildsNothingOfItsOwn) {
    two_level_patch p;
    p.poly->ToggleSwitchOff();
    std::unique_ptr<ug_base> dsp(p.root->CreateDspObject());
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(p.poly->GetDspObject(), nullptr);
    EXPECT_EQ(p.osc1->GetDspObject(), nullptr);
    EXPECT_NE(p.inner_filter->GetDspObject(), nullptr);
    p.root->ForgetDspObject();
}

TEST(DocContainer, IteratorsWalkNestedContainersThatFollowPrograms) {
    std::unique_ptr<CContainer> root(make<CContainer>("Container"));
    root->Setup(false);
    {
        it_doc_ob empty(add<CContainer>(root.get(), "Container"));
        // Its I/O module is its only child.
        empty.First();
        ASSERT_FALSE(empty.IsDone());
        empty.Next();
        EXPECT_TRUE(empty.IsDone());
    }
    auto* follows = dynamic_cast<CContainer*>(root->GetChildren().front());
    auto* ignores = add<CContainer>(root.get(), "Container");
    add(ignores, "Plug Test");
    // Switch "Ignore Program Change" on through its variable.
    feature_description d;
    ASSERT_TRUE(ignores->GetFeature(2, d));
    auto* ignore = dynamic_cast<variable<bool, MetaData_none>*>(d.variable);
    ASSERT_NE(ignore, nullptr);
    ignore->SetValue(true);
    EXPECT_TRUE(follows->FollowsParentPrograms());
    EXPECT_FALSE(ignores->FollowsParentPrograms());

    std::vector<CDocOb*> seen;
    it_imbedded_doc_ob_recursive it(root.get());
    for (it.First(); !it.IsDone(); it.Next()) seen.push_back(it.CurrentItem());
    // root's children: ignores, follows, root's I/O module; follows is
    // walked into (its I/O module), ignores is not.
    std::vector<CDocOb*> expected{ignores, follows, follows->GetChildren().front(),
                                  root->GetChildren().back()};
    EXPECT_EQ(seen, expected);
}

TEST(DocContainer, CopyCurrentProgramNamesTheCopies) {
    struct row {
        int first, last;
        std::vector<std::pair<int, std::string>> names;
    } rows[] = {
        {5, 7, {{2, "Lead"}, {5, "(Copy 1) Lead"}, {6, "(Copy 2) Lead"}, {7, "(Copy 3) Lead"}}},
        // The current program among the targets: later names build on its
        // new one.
        {2, 3, {{2, "(Copy 1) Lead"}, {3, "(Copy 2) (Copy 1) Lead"}}},
    };
    for (const row& r : rows) {
        std::unique_ptr<CContainer> root(make<CContainer>("Container"));
        root->Setup(false);
        ASSERT_NE(root->GetPatchManager(), nullptr) << "the root has the program memory";
        root->SetCurrentPatch(2);
        root->SetProgramNameAt(2, "Lead");
        root->CopyCurrentProgram(r.first, r.last);
        for (const auto& [program, name] : r.names) EXPECT_EQ(root->GetPatchName(program), name.c_str()) << program;
        EXPECT_EQ(root->GetCurrentPatch(), 2);
    }
}

TEST(DocContainer, ProgramPseudoParametersFollowAndSelectTheContainersProgram) {
    std::unique_ptr<CContainer> root(make<CContainer>("Container"));
    root->Setup(false);
    generic_parameter* program = root->FindParameter("Program", false);
    generic_parameter* name = root->FindParameter("Program Name", false);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(root->FindParameter("Skin", false), nullptr);
    struct counter : Notifiable {
        int changes = 0;
        void OnNotify(Notifier*, int code, intptr_t) override { changes += code == NOTIFY_VALUE_CHANGED; }
    } heard_program, heard_name;
    program->AddListener(&heard_program);
    name->AddListener(&heard_name);

    root->SetProgramNameAt(3, "Bass");
    EXPECT_EQ(heard_program.changes, 0) << "not the current program";
    program->SetValueText("3");
    EXPECT_EQ(root->GetCurrentPatch(), 3);
    EXPECT_EQ(program->GetValueText(), "3");
    EXPECT_EQ(name->GetValueText(), "Bass");
    EXPECT_EQ(heard_program.changes, 1);
    EXPECT_EQ(heard_name.changes, 1);
    name->SetValueText("Sub");
    EXPECT_EQ(root->GetPatchName(3), "Sub");
    EXPECT_NE(std::string(name->GetEnumList().c_str()).find(",Sub,"), std::string::npos);
    // Without a skin list the container's own skin is the only one.
    generic_parameter* skin = root->FindParameter("Skin", false);
    skin->SetValueText("4");
    EXPECT_EQ(root->GetSkinName(), "default");
    EXPECT_EQ(skin->GetValueText(), "0");
    program->RemoveListener(&heard_program);
    name->RemoveListener(&heard_name);
}

TEST(DocContainer, ChunksRoundTripAndEachCallHandsOutANewBuffer) {
    std::unique_ptr<CContainer> root(make<CContainer>("Container"));
    root->Setup(false);
    root->SetProgramNameAt(0, "Warm");
    void* first = nullptr;
    const int32_t n = root->GetChunk(&first, false);
    ASSERT_GT(n, 0);
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + n);
    void* second = nullptr;
    EXPECT_EQ(root->GetChunk(&second, false), n); // the first buffer is freed now
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(second), static_cast<uint8_t*>(second) + n), saved);

    root->SetProgramNameAt(0, "Cold");
    EXPECT_EQ(root->SetChunk(saved.data(), n, false), 0);
    EXPECT_EQ(root->GetPatchName(0), "Warm");
    // A cut chunk changes nothing.
    qv::scoped_capture boxes;
    root->SetProgramNameAt(0, "Cold");
    root->SetChunk(saved.data(), n / 2, false);
    EXPECT_EQ(root->GetPatchName(0), "Cold");
}

TEST(DocSubPanel, ListValueAndStoredMode) {
    std::unique_ptr<CContainer> root(make<CContainer>("Container"));
    root->Setup(false);
    auto* portal = add<CPortal>(root.get(), "Sub Panel");
    EXPECT_EQ(portal->GetRect(VIEW_PANEL), CRect(0, 0, 200, 150));
    EXPECT_EQ(portal->GetScrollBarsMode(), 0);
    EXPECT_EQ(portal->GetSubPanelList(), "<none>");
    auto* a = add<CContainer>(root.get(), "Container");
    a->SetTitle("Pads, soft=1");
    auto* b = add<CContainer>(root.get(), "Container");
    b->SetTitle("Bass");
    auto* twin = add<CContainer>(root.get(), "Container");
    twin->SetTitle("Bass");
    add(root.get(), "Oscillator"); // shows no panel
    // Child order: twin, b, a. A title's "," and "=" cannot make entries.
    EXPECT_EQ(portal->GetSubPanelList(), "<none>,Bass,Bass,Pads  soft 1");
    portal->SetSubPanelIndex(2);
    EXPECT_EQ(portal->GetSourceName(), "Bass");
    EXPECT_EQ(portal->FindSubPanelSource(), twin) << "the first of equal titles";
    EXPECT_EQ(portal->GetSubPanelIndex(), 1);
    portal->SetSubPanelIndex(9); // no such entry
    EXPECT_EQ(portal->GetSourceName(), "Bass");
    portal->SetSubPanelIndex(0);
    EXPECT_EQ(portal->GetSourceName(), "");
    EXPECT_EQ(portal->FindSubPanelSource(), nullptr);

    for (int version : {67, 68}) {
        std::unique_ptr<CContainer> read =
            read_root("{\"version\": " + std::to_string(version) +
                      R"(, "content": [{"object": {"class": "CContainer", "children": [{"class": "CPortal",
                "source": "Bass", "rect": [1, 2, 3, 4]}, )" +
                      std::string(version >= 68 ? R"({"class": "CPortal", "scroll_bars": 2})"
                                                : R"({"class": "CPortal"})") +
                      "]}}]}");
        ASSERT_TRUE(read);
        ASSERT_EQ(read->GetChildren().size(), 2u);
        auto* last_read = dynamic_cast<CPortal*>(read->GetChildren()[0]);
        auto* first_read = dynamic_cast<CPortal*>(read->GetChildren()[1]);
        ASSERT_TRUE(first_read && last_read);
        EXPECT_EQ(first_read->GetSourceName(), "Bass");
        EXPECT_EQ(first_read->GetRect(VIEW_PANEL), CRect(1, 2, 3, 4));
        EXPECT_EQ(last_read->GetScrollBarsMode(), version >= 68 ? 2 : 3) << version;
    }
}
