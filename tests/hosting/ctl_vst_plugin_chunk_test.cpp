// A nested plug-in's state in the host's bank chunk, through the plug-in's
// entry point: a value changed after the patch was read comes back in a
// fresh instance given the chunk; a chunk without nested plug-ins is the
// patch memory's alone.
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/shell/entry_player_fixture.h"

#include "document/CContainer.h"
#include "document/CPatchManager.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "shell/QvVst.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The programs form adds its parameter 0 to its output: the level played
// is that value. The library comes from the registry's folder (the rig's).
std::string nested_patch(bool with_plugin) {
    std::string programs;
    for (const char* name : {"One", "Two", "Three"})
        programs += std::string(programs.empty() ? "" : ", ") + "{\"name\": \"" + name +
                    "\", \"values\": [0.25, 0.5]}";
    const std::string plugin =
        with_plugin ? R"(, {"id": "vst", "type": "VST Plugin", "title": "Nested", "plugin": {)"
                      R"("library": "qv_nested_programs.so", "plugin_id": 1366707827, "programs": [)" +
                          programs + R"(]}})"
                    : std::string();
    return R"({"version": 110000, "document": {"unique_id": "QvNc", "flags": 3}, "patch": {"modules": [
             {"id": "top", "type": "Container", "title": "Top", "modules": [
              {"id": "gain", "type": "PatchMemFloatIn", "title": "Gain", "values": {"Value": "0"}})" +
           plugin + R"(], "wires": [)" +
           (with_plugin ? R"({"from": ["vst", "Signal Out"], "to": ["io", "Out Left"]})" : "") + R"(]}]}})";
}

std::vector<uint8_t> bank_chunk(entry_player& p) {
    void* data = nullptr;
    const auto n = p.fx->dispatcher(p.fx, effGetChunk, 0, 0, &data, 0);
    const auto* b = static_cast<const uint8_t*>(data);
    return n > 0 && b ? std::vector<uint8_t>(b, b + n) : std::vector<uint8_t>();
}

// The stream and blocks the top container's patch memory writes alone.
std::vector<uint8_t> patch_memory_alone(entry_player& p) {
    auto* top = dynamic_cast<CContainer*>(p.effect()->GetApp().GetVstDocument()->GetTopModule());
    CPatchManager* m = top ? top->GetPatchManager() : nullptr;
    if (!m) return {};
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        m->WritePatchMemory(top, ar, false);
        m->WriteChunkBlocks(ar);
        ar.Close();
    }
    const size_t n = static_cast<size_t>(file.GetLength());
    uint8_t* b = file.Detach();
    std::vector<uint8_t> out(b, b + n);
    std::free(b);
    return out;
}

float played(entry_player& p) {
    p.play(1024);
    return p.left.back();
}

} // namespace

TEST(CtlVstPluginChunk, ANestedValueChangedAfterLoadComesBackInAFreshInstance) {
    const std::string description = nested_patch(true);
    vst_document_rig rig;
    rig.add_library(nested_form("programs"));
    std::vector<uint8_t> chunk;
    {
        entry_player p("Saving", description);
        auto* nested = dynamic_cast<Ctl_VST_Plugin*>(p.module("Nested"));
        ASSERT_NE(nested, nullptr);
        ASSERT_TRUE(nested->IsPluginLoaded()) << p.boxes.sink.last_text().c_str();
        EXPECT_FLOAT_EQ(played(p), 0.25f) << "the stored value";
        const std::vector<uint8_t> untouched = bank_chunk(p);
        nested->SetParameter(0, 0.75f); // as its own editor would
        EXPECT_FLOAT_EQ(played(p), 0.75f);
        chunk = bank_chunk(p);
        EXPECT_EQ(chunk.size(), untouched.size()) << "the same block, another value";
        EXPECT_NE(chunk, untouched);
        EXPECT_GT(chunk.size(), patch_memory_alone(p).size());
    }
    entry_player fresh("Restoring", description);
    EXPECT_FLOAT_EQ(played(fresh), 0.25f);
    fresh.fx->dispatcher(fresh.fx, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0);
    EXPECT_FLOAT_EQ(played(fresh), 0.75f);
    EXPECT_EQ(bank_chunk(fresh), chunk);
}

TEST(CtlVstPluginChunk, WithoutANestedPluginTheChunkIsThePatchMemorysAlone) {
    // Without a plug-in module, and with one whose library is not there.
    for (bool with_plugin : {false, true}) {
        entry_player p(with_plugin ? "Missing" : "Plain", nested_patch(with_plugin));
        const std::vector<uint8_t> chunk = bank_chunk(p);
        ASSERT_FALSE(chunk.empty());
        EXPECT_EQ(chunk, patch_memory_alone(p)) << with_plugin;
    }
}
