// Hosts open instances on several threads at once: their patches register
// skins and their containers look skins up side by side.
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/diagnostic_log.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "panel/panel_bindings.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// The threads share one registry with no locking of their own, so registering and looking up must
// hold together inside it. Lookups may ask for skins that another thread has yet to add.
TEST(SkinRegistryThreads, PatchesLoadingAtOnceRegisterEverySkinOnce) {
    register_panel_classes();
    qv::scoped_log_capture log;
    SkinRegistry reg;
    std::vector<std::vector<uint8_t>> blocks;
    // The blocks start at 0, 7, 14 and 21 and take 20 names each, wrapping at 30. The last runs
    // from 21 to 29 and on from 0 to 10. Together they cover all 30 names, and neighbours share
    // 13.
    for (int t = 0; t < 4; ++t) {
        std::string skins;
        for (int i = 0; i < 20; ++i)
            skins += std::string(i ? ", " : "") + R"({"name": "skin )" + std::to_string((t * 7 + i) % 30) +
                     R"(", "fonts": [{"name": "normal"}]})";
        blocks.push_back(qv::patch::write_patch(R"({"content": [{"skin_block": [)" + skins + "]}]}"));
    }
    std::vector<std::thread> threads;
    for (const auto& bytes : blocks) {
        // The block is captured by reference. That holds because the list is complete before the
        // first thread starts and all threads are joined before it goes.
        threads.emplace_back([&reg, &bytes] {
            for (int round = 0; round < 5; ++round) {
                CMemFile file(bytes.data(), bytes.size());
                CArchive ar(&file, CArchive::load);
                document_version_scope scope(110000);
                reg.LoadSkins(ar);
                for (int i = 0; i < 30; ++i) reg.FindSkin(CString(("skin " + std::to_string(i)).c_str()))->GetName();
                reg.GetSkinByIndex(round)->GetName();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(reg.GetSkinCount(), 30);
    std::vector<CString> names = reg.GetSkinNames();
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, so the names have to be sorted first.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}
