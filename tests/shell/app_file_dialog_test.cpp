#include "shell/app_file_dialog.h"

#include "engine/ModuleRegistry.h"
#include "framework/gui/scripted_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "../framework/gui/gui_fixture.h"

#include <gtest/gtest.h>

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
