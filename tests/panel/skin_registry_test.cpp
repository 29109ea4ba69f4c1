/*
 * Checks how a registry gathers skins from a folder on disk and from blocks stored in a patch, and
 * what it hands out when a skin, picture or font category is absent. Most tests write a scratch
 * skins folder, scan it, and then ask for skins by name or index. The stored blocks are produced
 * by the patch writer and read back through a memory archive under a matching document version.
 * Log lines and message boxes are captured, because how often a problem is reported is part of
 * what is checked.
 */
#include "panel/SkinRegistry.h"

#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/diagnostic_log.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "panel/SkinFontInfo.h"
#include "panel/SkinInfo.h"
#include "panel/panel_bindings.h"
#include "panel/png_images.h"
#include "tests/framework/gui/gui_fixture.h"
#include "tests/panel/png_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A skins folder: sub-folders of skins, each with images and a font file.
struct skins_on_disk {
    scratch_folder folder;
    // Ends in a slash because expected messages are formed by appending file names straight to it.
    CString path() const { return CString(folder.path.string().c_str()) + "/"; }
    std::string file_path(const std::string& file) const { return folder.file(file); }
    void skin(const std::string& name) { fs::create_directories(folder.path / name); }
    void image(const std::string& file, int width = 4, int height = 2) {
        fs::create_directories((folder.path / file).parent_path());
        // Four bytes to a pixel, all the same value. The tests tell pictures apart by size, not by
        // content.
        std::vector<uint8_t> px(size_t(width) * size_t(height) * 4, 0x20);
        png_write_file(folder.file(file).c_str(), width, height, px.data(), false);
    }
    void text(const std::string& file, const std::string& text) {
        fs::create_directories((folder.path / file).parent_path());
        write_file(folder.file(file), text);
    }
};

struct scanned {
    // Registered before any scan or load, so that stored objects such as SkinFontInfo can be
    // created by class name.
    scanned() { register_panel_classes(); }
    skins_on_disk disk;
    // Declared after the folder, so the registry is destroyed first, while its files are still in
    // place.
    SkinRegistry reg;
    void scan() {
        reg.SetSkinsFolder(disk.path());
        reg.ScanSkinFolder();
    }
};

} // namespace

TEST(SkinRegistry, FindSkinFallsBackToTheLastDefaultThenTheFirstSkinThenTheBuiltInOne) {
    qv::scoped_log_capture log;
    {
        scanned s;
        for (const char* n : {"alpha", "Default", "zeta"}) s.disk.skin(n);
        s.scan();
        // Three sub-folders plus the skins folder itself, which becomes the skin "global" at index
        // 0.
        ASSERT_EQ(s.reg.GetSkinCount(), 4);
        EXPECT_EQ(s.reg.GetSkinByIndex(0)->GetName(), "global");
        EXPECT_EQ(s.reg.FindSkin("ZETA")->GetName(), "zeta");
        EXPECT_EQ(s.reg.FindSkin("missing")->GetName(), "Default");
        // Differs from the previous request only in case. The log below holds a single line, so a
        // missing name is remembered without regard to case.
        EXPECT_EQ(s.reg.FindSkin("Missing")->GetName(), "Default");
        // With four skins the valid indexes are 0 to 3. Both 4 and -1 fall back as an unknown name
        // does, but add no log line.
        EXPECT_EQ(s.reg.GetSkinByIndex(4)->GetName(), "Default");
        EXPECT_EQ(s.reg.GetSkinByIndex(-1)->GetName(), "Default");
        ASSERT_EQ(log.count(), 1u);
        EXPECT_EQ(log.at(0), "Can't find skin 'missing'. Using Default");
    }
    {
        scanned s;
        s.disk.skin("alpha");
        s.scan();
        // There is no default folder here, so the first skin answers, and that is "global".
        EXPECT_EQ(s.reg.FindSkin("default")->GetName(), "global");
    }
    // Never scanned, so it holds no skins. The built-in one is handed out all the same and is not
    // counted, which is why the count below stays 0.
    SkinRegistry empty;
    SkinInfo* built_in = empty.FindSkin("anything");
    ASSERT_NE(built_in, nullptr);
    EXPECT_EQ(built_in->GetName(), "default");
    EXPECT_EQ(empty.GetSkinByIndex(0), built_in);
    EXPECT_EQ(empty.GetSkinCount(), 0);
    // Dark labels for the white panel, in the default face and size;
    // "tty" stays the default's white.
    ASSERT_EQ(built_in->GetCategoryCount(), 11);
    for (const char* name : {"control_label", "switch_label", "selector_text", "panel_group", "normal", "heading 3",
                             "user 1"}) {
        const SkinFontInfo& c = built_in->GetFontInfo(name);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.colour, SkinInfo::built_in_text_colour) << name;
        EXPECT_EQ(c.family, SkinFontInfo::Default().family);
        EXPECT_EQ(c.size, SkinFontInfo::Default().size);
    }
    // Compared by address: an undefined category yields the one shared default object, not a copy
    // of it.
    EXPECT_EQ(&built_in->GetFontInfo("tty"), &SkinFontInfo::Default());
    qv::scoped_capture boxes;
    // The built-in skin has no picture of this name. The box count at the end of the test covers
    // this request too, so the miss has to be silent.
    EXPECT_FALSE(built_in->GetBitmap("knob", 0));
    // Its pictures, with their geometry: a lamp of two frames for display
    // only, a latch of two, a knob strip, a slider and a bar graph.
    SkinBitmapRef led = built_in->GetBitmap("led", 0);
    ASSERT_TRUE(led);
    EXPECT_EQ(led->frame_width, 12);
    EXPECT_EQ(led->last_frame, 1);
    EXPECT_EQ(led->mode, -1);
    SkinBitmapRef button = built_in->GetBitmap("button.png", 0);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->type, 1);
    EXPECT_EQ(button->mode, 2);
    EXPECT_EQ(button->last_frame, 1);
    ASSERT_TRUE(built_in->GetBitmap("button_sm", 0));
    // Frames are numbered from 0, so a last frame of 40 means a strip of 41.
    EXPECT_EQ(built_in->GetBitmap("knob_med", 0)->last_frame, 40);
    SkinBitmapRef slider = built_in->GetBitmap("vslider_med", 0);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->type, 0);
    EXPECT_EQ(slider->handle_rect, CRect(0, 60, 14, 70));
    EXPECT_EQ(slider->GetRange(), std::make_pair(0, 50));
    SkinBitmapRef bar = built_in->GetBitmap("bar_graph1", 0);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->type, 3);
    EXPECT_EQ(bar->frame_height, 60);
    SkinBitmapRef grey = built_in->GetBitmap("led", 1);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->kind, 1);
    // The picture is 12 by 24, two frames one above the other, and the buffer holds 4 entries more
    // than its 288 pixels, so 292.
    EXPECT_EQ(grey->Pixels().size(), size_t(12 * 24 + 4));
    for (const char* name : {"arrow_left", "arrow_right", "drop_down", "knob_sm", "switch_rotary", "hslider_med",
                             "lines"})
        EXPECT_TRUE(built_in->GetBitmap(name, 0)) << name;
    EXPECT_EQ(boxes.sink.count(), 0u);
}

TEST(SkinRegistry, ImagesComeFromTheSkinThenDefaultAndAMissingOneIsSaidOnce) {
    scanned s;
    // Each picture has its own width, so the width alone shows which folder answered: 4 for the
    // skin, 5 or 6 for default, 7 for the skins folder itself.
    s.disk.image("mine/knob.png", 4, 2);
    s.disk.image("default/knob.png", 6, 3);
    s.disk.image("default/slider.png", 5, 5);
    s.disk.image("back.png", 7, 7);
    // Frames of 4 by 1 in a picture of 4 by 2 make two frames, so the last one is number 1.
    s.disk.text("mine/knob.txt", "frame_size 4 1\n");
    s.scan();
    SkinInfo* mine = s.reg.FindSkin("mine");
    qv::scoped_capture boxes;

    // The extension asked for does not matter: the name is cut to "knob" and the PNG on disk is
    // found.
    SkinBitmapRef knob = mine->GetBitmap("knob.bmp", 0);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->width, 4);
    EXPECT_EQ(knob->last_frame, 1);
    EXPECT_EQ(mine->GetBitmap("knob", 0).get(), knob.get()); // cached by name without extension
    EXPECT_EQ(mine->GetBitmap("slider", 0)->width, 5);
    EXPECT_EQ(s.reg.FindSkin("global")->GetBitmap("back", 0)->width, 7);
    SkinBitmapRef grey = mine->GetBitmap("knob", 1);
    ASSERT_TRUE(grey);
    EXPECT_NE(grey.get(), knob.get());
    EXPECT_EQ(grey->kind, 1);
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();

    EXPECT_FALSE(mine->GetBitmap("nothing", 0));
    EXPECT_FALSE(mine->GetBitmap("nothing", 0));
    ASSERT_EQ(boxes.sink.count(), 1u);
    // Named as the system writes paths.
    const CString folder = qv::native_path(s.disk.path());
    // The message names the default folder, the last one tried, and puts .bmp on the name although
    // the files on disk are PNG.
    EXPECT_EQ(boxes.sink.at(0).text, "Error Loading Image.  Check this file exists: " + folder + "default/nothing.bmp");
    EXPECT_EQ(boxes.sink.at(0).flags, qv::MB_OK);
    EXPECT_FALSE(mine->GetBitmap("nothing", 1)); // another kind is another image
    EXPECT_EQ(boxes.sink.count(), 2u);

    // A picture neither folder has but the built-in skin does: that one,
    // nothing said.
    SkinBitmapRef led = mine->GetBitmap("led", 0);
    ASSERT_TRUE(led);
    EXPECT_EQ(led->frame_width, 12);
    EXPECT_EQ(boxes.sink.count(), 2u);
}

TEST(SkinRegistry, FilesThatCannotBeUsedAreSaidOnceWithWhy) {
    scanned s;
    s.disk.image("default/pipe.png", 3, 3);
    s.disk.text("mine/broken.png", "not a picture");
    // 30000 x 30000 is 900,000,000 pixels against a limit of 16,777,216. Only the header exists,
    // so the size has to be judged before any pixels are decoded.
    write_file(s.disk.file_path("mine/huge.png"), qv::test::make_header_only_png(30000, 30000));
    // Gives "default" a readable font file, so the test can tell an unreadable file from an absent
    // one. An absent file would let "mine" take these categories.
    s.disk.text("default/global.txt", "FONT_CATEGORY normal\nfont-size 20\n");
    fs::create_directories(s.disk.folder.path / "mine");
    // Opening a FIFO for reading normally blocks until a writer appears. A loader that opened
    // these like ordinary files would hang the test instead of failing it.
    for (const char* pipe : {"mine/pipe.png", "mine/led.png", "mine/global.txt"})
        ASSERT_EQ(::mkfifo(s.disk.file_path(pipe).c_str(), 0600), 0);
    // Named as the system writes paths.
    const CString folder = qv::native_path(s.disk.path());
    qv::scoped_capture boxes;
    // The skin's font file is a FIFO: no categories of its own (nor
    // "default"'s), said once however often it is read.
    s.scan();
    // The second scan reads the same folder again and must not add a second box.
    s.scan();
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text,
              "Can't read the skin's font settings. (" + folder + "mine/global.txt: not a regular file)");
    SkinInfo* mine = s.reg.FindSkin("mine");
    EXPECT_EQ(mine->GetCategoryCount(), 0);
    EXPECT_EQ(s.reg.FindSkin("default")->GetFontInfo("normal").size, 20);
    boxes.sink.clear();

    const struct {
        const char* name;
        bool found; // "default"'s picture, or the built-in one, stands in
        CString said;
    } cases[] = {
        {"pipe", true, folder + "mine/pipe.png: not a regular file"},
        {"led", true, folder + "mine/led.png: not a regular file"},
        {"huge", false, folder + "mine/huge.png: 30000 x 30000 pixels, above the limit of 16777216 pixels"},
        {"broken.png", false, folder + "mine/broken.png: not a PNG picture, or damaged (Not a PNG file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.sink.clear();
        EXPECT_EQ(bool(mine->GetBitmap(c.name, 0)), c.found);
        EXPECT_EQ(bool(mine->GetBitmap(c.name, 0)), c.found);
        ASSERT_EQ(boxes.sink.count(), 1u);
        EXPECT_EQ(boxes.sink.at(0).text, "Error Loading Image.  " + c.said);
    }

    // A picture the patch carries that gives no pixels: said at its first use.
    fs::create_directories(s.disk.folder.path / "stored");
    // 5000 x 5000 is 25,000,000 pixels, still above the limit.
    write_file(s.disk.file_path("stored/huge.png"), qv::test::make_header_only_png(5000, 5000));
    const std::vector<uint8_t> bytes = qv::patch::write_patch(
        R"({"content": [{"skin_block": [{"name": "carried", "images": [{"name": "background", "png": ")" +
        s.disk.file_path("stored/huge.png") + R"("}]}]}]})");
    // The file reads from the vector's memory, so the bytes have to outlive both it and the
    // archive.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The version in force decides how the block is read, so the scope has to be open before the
    // load and match what the writer produced.
    document_version_scope scope(110000);
    boxes.sink.clear();
    s.reg.LoadSkins(ar);
    EXPECT_EQ(boxes.sink.count(), 0u);
    SkinInfo* carried = s.reg.FindSkin("carried");
    EXPECT_FALSE(carried->GetBitmap("background", 0));
    EXPECT_FALSE(carried->GetBitmap("background", 0));
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.at(0).text, "Error Loading Image.  background (stored in the patch): 5000 x 5000 pixels, "
                                     "above the limit of 16777216 pixels");
}

TEST(SkinRegistry, ImageNamesStayInsideTheSkinsFolder) {
    scanned s;
    s.disk.image("mine/knob.png");
    s.disk.image("mine/sub/dial.png");
    s.disk.image("default/secret.png");
    s.scan();
    SkinInfo* mine = s.reg.FindSkin("mine");
    qv::scoped_capture boxes;
    // A drive or an absolute path is reduced to its file name, so the first three all end at
    // mine/knob.png. A relative sub-folder is kept, with either kind of slash, and gives
    // mine/sub/dial.png.
    for (const char* found : {"C:\\Skins\\Other\\knob.png", "/etc/knob", "C:knob", "sub\\dial", "sub/dial"})
        EXPECT_TRUE(mine->GetBitmap(found, 0)) << found;
    EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text();
    // The first name leads to a picture that does exist on disk, so its failure shows a refusal
    // and not a missing file. Dot components and an empty name are turned down as well, with one
    // box for each of the four.
    for (const char* refused : {"..\\default\\secret", "sub/../knob2", ".\\knob3", ""})
        EXPECT_FALSE(mine->GetBitmap(refused, 0)) << refused;
    EXPECT_EQ(boxes.sink.count(), 4u);

    // Without a skins folder nothing is read from disk.
    SkinRegistry none;
    // It has the name of a skin on disk, but its registry was never given a folder, so there is no
    // path to look in.
    SkinInfo loose(&none, "mine", 1);
    EXPECT_FALSE(loose.GetBitmap("knob", 0));
}

TEST(SkinRegistry, FontFilesOfTheSkinElseOfDefault) {
    qv::gui::test::use_pinned_fonts();
    scanned s;
    // This skin has a font file of its own, so default's is not merged in: its heading 2 is
    // missing and falls to the shared default object below.
    s.disk.text("mine/global.txt", "FONT_CATEGORY normal\nfont-size 20\nFONT_CATEGORY 'heading 1'\n");
    s.disk.text("default/global.txt", "FONT_CATEGORY normal\nfont-family 'courier new'\n");
    s.disk.skin("plain");
    s.scan();
    SkinInfo* mine = s.reg.FindSkin("mine");
    // Numbers follow the order of the category list checked at the end of this test: 0 is normal,
    // 1 is heading 1, 2 is heading 2.
    EXPECT_EQ(mine->GetFontInfoByNumber(0).size, 20);
    EXPECT_EQ(mine->GetFontInfoByNumber(1).name, "heading 1");
    EXPECT_EQ(&mine->GetFontInfoByNumber(2), &SkinFontInfo::Default());
    EXPECT_EQ(&mine->GetFontInfo("Normal"), &SkinFontInfo::Default()); // names match exactly
    // "plain" has no font file and takes default's. The file spells the family in lower case, and
    // it comes back with capitals.
    EXPECT_EQ(s.reg.FindSkin("plain")->GetFontInfo("normal").family, "Courier New");
    // The text is compared exactly, including the spaces that stand only before "User 2" and "User
    // 3".
    EXPECT_EQ(GetFontCategoryList(), "Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3");
}

TEST(SkinRegistry, StoredSkinsJoinUnlessKnownWithTheFolderCategoriesFirst) {
    scanned s;
    s.disk.text("Known/global.txt", "FONT_CATEGORY k\n");
    // Lies in the skins folder itself. A skin from a patch has no folder of its own, and these
    // categories are put ahead of the stored ones.
    s.disk.text("global.txt", "FONT_CATEGORY normal\nfont-size 30\n");
    s.scan();
    const std::string font = R"({"class": "SkinFontInfo", "name": "normal", "family": "Arial", "size": 9,)"
                             R"( "colour": 255, "background": 16, "flags": 128})";
    const std::string skin = R"({"name": "Stored", "images": [], "fonts": [)" + font + "]}";
    const std::vector<uint8_t> bytes = qv::patch::write_patch(
        R"({"content": [{"skin_block": [)" + skin + R"(, {"name": "KNOWN", "fonts": [)" + font + "]}]}]}");
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(110000);
    s.reg.LoadSkins(ar);
    // The block's second skin is already known and gets dropped, but its data still has to be read
    // to the end, or whatever follows in the archive would be misread.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    // "global" and "Known" from the scan, and "Stored" from the patch. "KNOWN" differs only in
    // case and does not join.
    ASSERT_EQ(s.reg.GetSkinCount(), 3);
    SkinInfo* stored = s.reg.FindSkin("stored");
    ASSERT_EQ(stored->GetCategoryCount(), 2);
    // Both categories are called "normal" and the first match wins, so the folder's size 30 hides
    // the stored 9. The stored one is still there at index 1.
    EXPECT_EQ(stored->GetFontInfo("normal").size, 30);
    const SkinFontInfo& read = stored->GetCategory(1);
    EXPECT_EQ(read.size, 9);
    EXPECT_EQ(read.colour, 255);
    EXPECT_EQ(read.background, 16);
    EXPECT_EQ(read.flags, 128u);
    EXPECT_EQ(s.reg.FindSkin("known")->GetCategoryCount(), 1); // the folder's own skin stays
}

TEST(SkinRegistry, DamagedSkinBlocksAddNothing) {
    register_panel_classes();
    SkinRegistry reg;
    // A huge count with nothing behind it, a second skin that breaks off after a whole first one,
    // and an object straight after a skin's name. In the second case "a" must not be left
    // registered, so skins may join only once the whole block has been read.
    for (const std::string& content :
         {std::string(R"({"int32": 2147483647})"), std::string(R"({"int32": 2}, {"text": "a"}, {"uint16": 0},)"
                                                               R"( {"count": 0}, {"text": "b"}, {"uint16": 0})"),
          std::string(R"({"int32": 1}, {"text": "a"}, {"object": {"class": "SkinFontInfo", "name": "x"}})")}) {
        SCOPED_TRACE(content);
        const std::vector<uint8_t> bytes = qv::patch::write_patch(R"({"content": [)" + content + "]}");
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        document_version_scope scope(110000);
        // One registry serves all three blocks, so anything a failed load left behind would also
        // show in the next round.
        EXPECT_THROW(reg.LoadSkins(ar), CArchiveException);
        EXPECT_EQ(reg.GetSkinCount(), 0);
    }
}

TEST(SkinRegistry, SkinBlocksTheToolWritesReadBackAtEveryStoredVersion) {
    register_panel_classes();
    skins_on_disk disk;
    disk.image("knob.png", 3, 2);
    struct kase {
        int version;
        bool png, padding, style;
    };
    // Each flag is off in the rows below a certain version and on from there: PNG data from 95000,
    // padding from 95100, background and flags from 95150. A change to the stored format needs a
    // row on each side of it.
    for (const kase& c : {kase{58, false, false, false}, kase{94000, false, false, false},
                          kase{95000, true, false, false}, kase{95100, true, true, false},
                          kase{95150, true, true, true}, kase{110000, true, true, true}}) {
        SCOPED_TRACE(c.version);
        // Older versions carry raw pixels: six values for a picture of 3 by 2, the same size as
        // the PNG used for the later ones.
        std::string image = c.png ? R"("png": ")" + disk.file_path("knob.png") + R"(")"
                                  : R"("pixels": "000000FF 00000080 11223344 00000000 00000000 00000000",)"
                                    R"( "width": 3, "height": 2)";
        if (c.padding) image += R"(, "padding": [1, 1, 2, 2])";
        std::string font = R"({"name": "normal", "size": 15)";
        if (c.style) font += R"(, "background": 7, "flags": 512)";
        const std::string skin = R"({"name": "v)" + std::to_string(c.version) +
                                 R"(", "images": [{"name": "knob", "frame_size": [3, 1], )" + image +
                                 R"(}], "fonts": [)" + font + "}]}";
        const std::vector<uint8_t> bytes = qv::patch::write_patch(
            R"({"version": )" + std::to_string(c.version) + R"(, "content": [{"skin_block": [)" + skin + "]}]}");
        // A fresh registry for each version. With a shared one the skins would pile up and index 0
        // would stay the first version's.
        SkinRegistry reg;
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        document_version_scope scope(c.version);
        reg.LoadSkins(ar);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        ASSERT_EQ(reg.GetSkinCount(), 1);
        SkinInfo* s = reg.GetSkinByIndex(0);
        EXPECT_EQ(s->GetName().str(), "v" + std::to_string(c.version));
        SkinBitmapRef knob = s->GetBitmap("knob", 0);
        ASSERT_TRUE(knob);
        EXPECT_EQ(knob->width, 3);
        EXPECT_EQ(knob->height, 2);
        EXPECT_EQ(knob->last_frame, 1);
        // The first padding pair widens the frame and the second heightens it: 3 + 1 + 1 = 5 and 1
        // + 2 + 2 = 5. Without padding the size is the bare frame.
        EXPECT_EQ(knob->GetPaddedSize(), c.padding ? CSize(5, 5) : CSize(3, 1));
        const SkinFontInfo& f = s->GetFontInfo("normal");
        EXPECT_EQ(f.size, 15);
        // Versions that do not store these fields have to leave them at -1 and 0.
        EXPECT_EQ(f.background, c.style ? 7 : -1);
        EXPECT_EQ(f.flags, c.style ? 512u : 0u);
    }
}
