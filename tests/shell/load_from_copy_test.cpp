// The patch header's word that makes nested plug-in libraries load from a
// temporary copy: a document read as the patch's own takes it, the plug-in
// (which keeps its own settings) never does.
#include "tests/shell/shell_fixture.h"

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "shell/CCorvaluneDocVST.h"

#include <gtest/gtest.h>

namespace {

// Before version 45 the header has no word to give.
bool loads_from_copy_after(int version, int word, bool keep) {
    Ctl_VST_Plugin::SetLoadFromCopy(false);
    register_patch_container_doubles();
    const std::string word_field = version > 44 ? "\"host_flag\": " + std::to_string(word) + ", " : "";
    const std::string header = word_field + "\"root\": " + simple_root();
    std::vector<uint8_t> bytes = patch_bytes(document_json(header, version));
    CCorvaluneAppVST app;
    CCorvaluneDocVST doc(&app);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    EXPECT_TRUE(doc.LoadFromArchive(ar, keep));
    Ctl_VST_Plugin module;
    const bool on = module.GetHostFlag();
    Ctl_VST_Plugin::SetLoadFromCopy(false);
    return on;
}

} // namespace

TEST(LoadFromCopy, TheHeaderWordSetsItFromVersion45WhenTheDocumentTakesItsSettings) {
    struct row {
        int version, word;
        bool keep, on;
    } rows[] = {{45, 1, false, true}, {110000, 7, false, true}, {110000, 0, false, false},
                {44, 1, false, false}, {110000, 1, true, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "version " << r.version << " word " << r.word << " keep " << r.keep);
        EXPECT_EQ(loads_from_copy_after(r.version, r.word, r.keep), r.on);
    }
}
