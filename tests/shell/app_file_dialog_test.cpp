#include "shell/app_file_dialog.h"

#include "document/CUG_with_patches.h"
#include "engine/ModuleRegistry.h"
#include "framework/gui/scripted_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "../framework/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

using qv::gui::test::gui_test;

namespace {

struct app_dialog : gui_test {
    CString folder = "\\mods\\Organ\\";
    app_file_dialog dlg{folder};
    qv::gui::scoped_file_dialog scripted;
    int answers = 0;
    bool chosen = false;
    CString path;
    void SetUp() override {
        gui_test::SetUp();
        ModuleRegistry::Instance().InitFileTypes(CString()); // as the application starts
    }
    fx_file_services::answer take() {
        return [this](bool c, const CString& p) {
            ++answers;
            chosen = c;
            path = p;
        };
    }
};

} // namespace

TEST_F(app_dialog, BrowseForFileAnswersThroughTheLayersServiceInTheDocumentsForm) {
    scripted.dialog.choose("/mods/Organ/banks/pads.fxb");
    dlg.BrowseForFile(true, "fxb", "", take());
    EXPECT_EQ(answers, 0);
    qv::gui::pump();
    ASSERT_EQ(answers, 1);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, "banks\\pads.fxb"); // inside the module folder: relative
    const auto& r = scripted.dialog.requests().at(0);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.start, "/mods/Organ/");
    EXPECT_EQ(r.filter_name, "VST Bank");
    EXPECT_EQ(r.patterns, (std::vector<CString>{"*.fxb"}));

    // The next dialog of the kind starts where this one ended; a file
    // outside the module folder keeps its whole path.
    scripted.dialog.choose("/home/me/x.fxb");
    dlg.BrowseForFile(false, "fxb", "", take());
    qv::gui::pump();
    EXPECT_EQ(scripted.dialog.requests().at(1).start, "/mods/Organ/banks/");
    EXPECT_FALSE(scripted.dialog.requests().at(1).open);
    EXPECT_EQ(path, "\\home\\me\\x.fxb");

    // Images: PNG offered too, from the default skin, the bare name back.
    scripted.dialog.choose("/mods/Organ/skins/default/knob.png");
    dlg.BrowseForFile(true, "bmp", "knob.bmp", take());
    qv::gui::pump();
    EXPECT_EQ(scripted.dialog.requests().at(2).start, "/mods/Organ/skins/default/knob.bmp");
    EXPECT_EQ(scripted.dialog.requests().at(2).patterns, (std::vector<CString>{"*.bmp", "*.png"}));
    EXPECT_EQ(path, "knob.png");

    // Every file for no kind; a cancel answers cancelled.
    scripted.dialog.cancel();
    dlg.BrowseForFile(true, "", "c:\\samples\\a.wav", take());
    qv::gui::pump();
    EXPECT_EQ(answers, 4);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(scripted.dialog.requests().at(3).patterns.empty());
    EXPECT_EQ(scripted.dialog.requests().at(3).start, "c:/samples/a.wav");
}

namespace {

// A module whose bank is three bytes.
struct bank_module : CUG_with_patches {
    uint8_t chunk[3] = {1, 2, 3};
    int32_t GetUniqueId() const override { return 0x41424344; }
    int32_t GetFxVersion() const override { return 1; }
    CString GetProgramName() const override { return "Init"; }
    void SetProgramName(const CString&) override {}
    int GetProgramCount() const override { return 1; }
    size_t GetChunk(const uint8_t** data, bool) override {
        *data = chunk;
        return sizeof chunk;
    }
    int SetChunk(const uint8_t*, size_t, bool) override { return 0; }
};

} // namespace

TEST_F(app_dialog, ABankSavedToANewFileInANewFolderLandsWhereItWasChosen) {
    namespace fs = std::filesystem;
    char t[] = "/tmp/qv_dialog_XXXXXX";
    const fs::path scratch = mkdtemp(t);
    const fs::path modules = scratch / "Organ", chosen = scratch / "new folder" / "pads.fxb";
    fs::create_directories(modules);
    CString module_folder = (modules.string() + "/").c_str();
    module_folder.Replace('/', '\\');
    app_file_dialog files{module_folder};

    // Neither the file nor its folder exists yet: the path stays as given.
    CString document = chosen.string().c_str();
    document.Replace('/', '\\');
    EXPECT_EQ(files.MakeFullPath(document, "fxb"), document);

    // The dialog made the folder, as choosers do when asked for a new one.
    fs::create_directories(chosen.parent_path());
    bank_module m;
    m.SetFileServices(&files);
    scripted.dialog.choose(chosen.string().c_str());
    m.SaveBankOrProgram(false, CString());
    qv::gui::pump();
    ASSERT_TRUE(fs::exists(chosen));
    EXPECT_GT(fs::file_size(chosen), 3u);
    EXPECT_TRUE(fs::is_empty(modules));
    fs::remove_all(scratch);
}
