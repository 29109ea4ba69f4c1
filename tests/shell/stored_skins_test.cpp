// Skins a patch carries: written by the patch tool, registered while the
// document loads, found by name with their categories.
#include "tests/shell/shell_fixture.h"

#include "framework/message_box.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "shell/skin_services.h"
#include "tools/qvpatch/qvpatch_command.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The patch tool's own command, from a description beside the patch.
void write_with_patch_tool(loaded_patch& p, const std::string& fields) {
    const std::string description = p.folder.file("Organ.json");
    write_file(description, document_json(fields));
    std::ostringstream out, err;
    ASSERT_EQ(qv::patch::run_qvpatch({description, p.folder.file("Organ.dat")}, out, err), 0) << err.str();
}

} // namespace

TEST(ShellStoredSkins, APatchToolSkinLoadsWithItsCategories) {
    qv::scoped_capture boxes;
    loaded_patch p(document_json("\"root\": " + simple_root()));
    write_with_patch_tool(p, R"("skin_block": [{"name": "Organ Skin", "fonts": [)"
                             R"({"name": "heading 1", "family": "Arial", "size": 14, "colour": 255, "flags": 128},)"
                             R"({"name": "plug", "size": 9}]}], "root": )" +
                                 simple_root());
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    EXPECT_TRUE(p.doc()->HasSkinsStored());
    SkinInfo* skin = SkinRegistry::Instance().FindSkin("organ skin");
    ASSERT_EQ(skin->GetName(), "Organ Skin");
    const SkinFontInfo& heading = skin->GetFontInfoByNumber(1);
    EXPECT_EQ(heading.size, 14);
    EXPECT_EQ(heading.colour, 255);
    EXPECT_EQ(heading.flags, 128u);
    EXPECT_EQ(skin->GetFontInfo("plug").size, 9);
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();

    // A second load finds the skin registered and keeps the one it has.
    const int skins = SkinRegistry::Instance().GetSkinCount();
    ASSERT_TRUE(p.load());
    EXPECT_EQ(SkinRegistry::Instance().GetSkinCount(), skins);
    EXPECT_EQ(SkinRegistry::Instance().FindSkin("Organ Skin"), skin);
}

TEST(ShellStoredSkins, TheSkinsFolderIsTheOneBesideTheLibraryWhenItExists) {
    scratch_folder f;
    const CString library_folder = CString(f.path.string().c_str()) + "/";
    EXPECT_EQ(skins_folder_beside(library_folder), "");
    std::filesystem::create_directories(f.path / "skins");
    EXPECT_EQ(skins_folder_beside(library_folder), library_folder + "skins\\");
}
