// Skins a patch carries: written by the patch tool, registered while the
// document loads, found by name with their categories.
#include "tests/shell/shell_fixture.h"

#include "document/CContainer.h"
#include "framework/message_box.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/SkinRegistry.h"
#include "panel/png_images.h"
#include "shell/skin_services.h"
#include "tools/qvpatch/qvpatch_command.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ShellStoredSkins, APatchToolSkinLoadsWithItsImagesAndCategories) {
    qv::scoped_capture boxes;
    loaded_patch p(document_json("\"root\": " + simple_root()));
    // A knob strip of three 4 x 2 frames, the middle one half transparent red, and a grey mask.
    std::vector<uint32_t> strip(4 * 6, 0x00000000);
    for (int i = 8; i < 16; ++i) strip[size_t(i)] = 0x80FF0000;
    png_write_file(p.folder.file("knob.png").c_str(), 4, 6, reinterpret_cast<const uint8_t*>(strip.data()), false);
    const std::vector<uint8_t> grey = {0, 64, 128, 255};
    png_write_file(p.folder.file("mask.png").c_str(), 2, 2, grey.data(), true);
    write_with_patch_tool(p, R"("skin_block": [{"name": "Organ Skin", "images": [)"
                             R"({"name": "knob", "png": "knob.png", "frame_size": [4, 2], "type": "knob",)"
                             R"( "mode": 3, "padding": [1, 2, 3, 4]},)"
                             R"({"name": "mask", "kind": 1, "png": "mask.png"}], "fonts": [)"
                             R"({"name": "heading 1", "family": "Arial", "size": 14, "colour": 255, "flags": 128},)"
                             R"({"name": "plug", "size": 9}]}], "root": )" +
                                 simple_root());
    ASSERT_TRUE(p.load()) << boxes.sink.last_text();
    EXPECT_TRUE(p.doc()->HasSkinsStored());
    SkinInfo* skin = SkinRegistry::Instance().FindSkin("organ skin");
    ASSERT_EQ(skin->GetName(), "Organ Skin");
    SkinBitmapRef knob = skin->GetBitmap("knob.png", 0);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->width, 4);
    EXPECT_EQ(knob->height, 6);
    EXPECT_EQ(knob->GetPixel(1, 2), 0x80FF0000u);
    EXPECT_EQ(knob->GetPixel(1, 4), 0u);
    EXPECT_EQ(knob->last_frame, 2);
    EXPECT_EQ(knob->mode, 3);
    EXPECT_EQ(knob->GetPaddedSize(), CSize(7, 9));
    SkinBitmapRef mask = skin->GetBitmap("mask", 1);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetGrey(1, 1), 255);
    EXPECT_EQ(mask->GetGrey(1, 0), 64);
    // The patch's images are all it has without a skins folder.
    EXPECT_FALSE(skin->GetBitmap("knob", 1));
    EXPECT_EQ(boxes.sink.count(), 1u);
    boxes.sink.clear();
    const SkinFontInfo& heading = skin->GetFontInfoByNumber(1);
    EXPECT_EQ(heading.size, 14);
    EXPECT_EQ(heading.colour, 255);
    EXPECT_EQ(heading.flags, 128u);
    EXPECT_EQ(skin->GetFontInfo("plug").size, 9);
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();

    // The "Skin" parameter's list is the registry's.
    const std::vector<CString> names = CContainer::ListSkins();
    EXPECT_EQ(names, SkinRegistry::Instance().GetSkinNames());
    EXPECT_NE(std::find(names.begin(), names.end(), CString("Organ Skin")), names.end());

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
