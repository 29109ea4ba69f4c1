// The document side of external modules: made by the registry for the
// library's types, read from patches by module id, and standing in under
// the placeholder when the id's library is missing, with the patch's plugs,
// values and wires kept.
#include "tests/hosting/external_face_fixture.h"

#include "document/CLine2.h"
#include "document/CPlug2.h"
#include "document/has_features.h"
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// In the fixture's namespace: the tests share units with others.
namespace external_face_test {
namespace {

// A tone through two gain modules into the box's output.
const char* two_gains = R"({"patch": {"modules": [{"id": "box", "type": "Container", "title": "Box",
    "modules": [{"id": "tone", "type": "1 KHz Tone", "title": "Tone"},
                {"id": "g1", "type": "test.gain", "title": "First", "values": {"Gain": "0.25"},
                 "panel_rect": [10, 20, 74, 60]},
                {"id": "g2", "type": "test.gain", "title": "Second"}],
    "wires": [{"from": ["tone", "Signal Out"], "to": ["g1", "Signal In"]},
              {"from": ["g1", "Signal Out"], "to": ["g2", "Signal In"]},
              {"from": ["g2", "Signal Out"], "to": ["io", "Out"]}]}]}})";

class CPluginDocument : public face_rig {};

// The class node, then a plain module that must read as itself: the
// node's bytes are exactly its own.
std::unique_ptr<CPlugin> read_node(const std::string& fields) {
    const std::string json =
        R"({"content": [{"object": {)" + fields + R"(}}, {"object": {"class": "CUG", "title": "after"}}]})";
    std::vector<uint8_t> bytes = qv::patch::write_patch(json);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(current_document_version);
    std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
    std::unique_ptr<CObject> second(ar.ReadObject(nullptr));
    auto* after = dynamic_cast<CUG*>(second.get());
    EXPECT_TRUE(after && after->GetTitle() == "after" && ar.GetBytesLeft() == 0) << fields;
    auto* m = dynamic_cast<CPlugin*>(first.get());
    if (m) first.release();
    return std::unique_ptr<CPlugin>(m);
}

} // namespace

TEST_F(CPluginDocument, TheRegistryMakesTheLibrarysModuleWithItsFaceAndReloadCommand) {
    std::unique_ptr<CPlugin2> m(gains.make());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModuleId(), gain_id);
    EXPECT_EQ(m->GetPluginType(), gains.type());
    EXPECT_FALSE(m->IsSwitchedOff());
    EXPECT_EQ(m->GetPlugCount(), gain_plug_count); // the GUI-side pin too
    EXPECT_EQ(m->GetSize(), CSize(64, 24));
    qvm_face_probe* probe = probe_of(*m);
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(last_call(*probe, 0), nullptr);
    EXPECT_EQ(last_call(*probe, 0)->index, 0); // made, not loaded

    feature_description reload, title;
    ASSERT_TRUE(m->GetFeature(0, reload));
    EXPECT_EQ(reload.name, "Reload DLL");
    EXPECT_EQ(reload.datatype, DT_BOOL);
    ASSERT_TRUE(m->GetFeature(1, title));
    EXPECT_NE(title.name, "Reload DLL");
    EXPECT_EQ(gains.boxes.sink.count(), 0u) << gains.boxes.sink.last_text();
}

TEST_F(CPluginDocument, APatchNamesItsModulesByIdAndKeepsTheirPanelPlace) {
    load(two_gains);
    auto* first = dynamic_cast<CPlugin2*>(module_titled("First"));
    auto* second = dynamic_cast<CPlugin2*>(module_titled("Second"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetModuleId(), gain_id);
    EXPECT_EQ(first->GetPluginType(), gains.type());
    EXPECT_EQ(first->GetRect(VIEW_PANEL), CRect(10, 20, 74, 60));
    EXPECT_EQ(second->GetRect(VIEW_PANEL), CRect(0, 0, -1, -1)); // never placed
    EXPECT_TRUE(second->ShowsInView(VIEW_PANEL));
    EXPECT_FALSE(first->ShowsInView(VIEW_PANEL));
    EXPECT_EQ(first->GetPlugAt(gain)->GetValueText(), "0.25");
    // Set up as loaded.
    ASSERT_NE(probe_of(*first), nullptr);
    EXPECT_EQ(last_call(*probe_of(*first), 0)->index, 1);
    EXPECT_EQ(gains.boxes.sink.count(), 0u) << gains.boxes.sink.last_text();
}

TEST_F(CPluginDocument, BothClassesReadTheirRecordsExactly) {
    std::unique_ptr<CPlugin> older =
        read_node(R"("class": "CPlugin", "type": "test.gain", "module_id": "test.gain")");
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(dynamic_cast<CPlugin2*>(older.get()), nullptr);
    EXPECT_EQ(older->GetPluginType(), gains.type());

    std::unique_ptr<CPlugin> placed = read_node(
        R"("class": "CPlugin2", "type": "test.gain", "module_id": "test.gain", "panel_rect": [1, -2, 300, 4])");
    auto* face = dynamic_cast<CPlugin2*>(placed.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetRect(VIEW_PANEL), CRect(1, -2, 300, 4));
    std::unique_ptr<CPlugin> unplaced =
        read_node(R"("class": "CPlugin2", "type": "test.gain", "module_id": "test.gain")");
    ASSERT_NE(unplaced, nullptr);
    EXPECT_EQ(unplaced->GetRect(VIEW_PANEL), CRect(0, 0, -1, -1));
    EXPECT_EQ(gains.boxes.sink.count(), 0u) << gains.boxes.sink.last_text();
}

// An id no library gives, and a built-in type's id (a module of another
// kind, never made from this record).
TEST_F(CPluginDocument, AMissingModuleStandsInWithItsPlugsValuesAndWires) {
    const std::vector<uint8_t> patch = qv::patch::build_patch(two_gains);
    for (const std::string id : {"test.lost", "Container"}) {
        SCOPED_TRACE(id);
        gains.boxes.sink.clear();
        load_patch(with_module_id(patch, id));
        const std::string message = "Can't load Module. '" + id + "'";
        ASSERT_EQ(gains.boxes.sink.count(), 2u) << gains.boxes.sink.last_text(); // once per module
        EXPECT_EQ(gains.boxes.sink.at(0).text, message.c_str());
        EXPECT_EQ(gains.boxes.sink.at(1).text, message.c_str());

        for (const char* title : {"First", "Second"}) {
            auto* m = dynamic_cast<CPlugin2*>(module_titled(title));
            ASSERT_NE(m, nullptr) << title;
            EXPECT_EQ(m->GetModuleId(), id.c_str());
            ASSERT_NE(m->GetModuleType(), nullptr);
            EXPECT_EQ(m->GetModuleType()->GetUniqueId(), CPlugin::placeholder_type);
            EXPECT_EQ(m->GetPluginType(), nullptr);
            EXPECT_TRUE(m->IsSwitchedOff());
            EXPECT_EQ(m->GetGuiInstance(), nullptr);
            EXPECT_EQ(m->GetSize(), CSize(0, 0));
            EXPECT_EQ(m->GetPlugCount(), gain_plug_count);
            EXPECT_EQ(m->GetPlugAt(signal_in)->GetLineCount(), 1);
            EXPECT_EQ(m->GetPlugAt(signal_out)->GetLineCount(), 1);
        }
        auto* first = dynamic_cast<CPlugin2*>(module_titled("First"));
        EXPECT_EQ(first->GetPlugAt(gain)->GetValueText(), "0.25");
        EXPECT_EQ(first->GetRect(VIEW_PANEL), CRect(10, 20, 74, 60));
        // Reloading a placeholder has no library to read.
        EXPECT_EQ(first->Reload(), 0);
    }
}

} // namespace external_face_test
