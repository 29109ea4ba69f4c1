// The SoundFont modules' face on the kit's panel: its row menus, the
// enabled box, "[LOAD]" through the application's file dialog, the
// context menu's unload and what the face shows.
#include "document/CPlug2.h"
#include "framework/gui/CMenu.h"
#include "framework/gui/scripted_file_dialog.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "modules/soundfont/ug_soundfont_user.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel_modules/Ctl_Soundfont_base.h"
#include "panel_modules/soundfont_value_text.h"
#include "shell/app_file_dialog.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tests/panel_modules/soundfont_docs_bank_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panel_module_test;

namespace {

// Fills a menu that is never shown, so the rows can be checked without a click.
std::vector<std::string> texts_of(const Ctl_Soundfont_base& m, int kind) {
    CMenu menu;
    menu.CreatePopupMenu();
    m.FillMenu(menu, kind);
    std::vector<std::string> texts;
    for (const CMenu::item& i : menu.items()) texts.emplace_back(i.text.c_str());
    return texts;
}

// The stored text that a load by bare file name is expected to end in.
std::string with_defaults(const char* name) {
    return soundfont_value_text::format(name, soundfont_value_text::defaults(true)).c_str();
}

// Modules here load from the application's file table and ask a scripted dialog for names. Answers
// are queued before the click that uses them, and messages are pumped before results are checked.
class SoundFontFace : public engine_panel_rig {
protected:
    void SetUp() override {
        engine_panel_rig::SetUp();
        doc.app.files["test.sf2"] = soundfont_docs_bank();
        doc.app.files["b.sf2"] = soundfont_docs_bank();
        doc.app.files["a,b.sf2"] = soundfont_docs_bank();
        doc.app.file_dialog = &files;
    }
    void TearDown() override {
        // doc comes from the base rig, whose parts are destroyed after this class's members, so
        // the pointer must be cleared before files goes away.
        doc.app.file_dialog = nullptr;
        engine_panel_rig::TearDown();
    }
    Ctl_Soundfont_base* make(const char* type, const char* value, int x = 4, int y = 4) {
        auto* m = add_as<Ctl_Soundfont_base>(type, x, y);
        if (m && value) m->SetSlotText(-1, value);
        return m;
    }
    CVisualOb* widget_of(CUG* m) { return find_one<CMyOwnerDrawn>(face_of(m)); }
    // Moves the clock on first, so clicks in a row stay apart in time. The pump then delivers what
    // the click posted, such as the menu opening.
    void click_at(CVisualOb* widget, int x, int y) {
        hl->advance(1000);
        hl->click(on_screen(widget, CPoint(x, y)));
        qv::gui::pump();
    }
    // The open menu has every item of the row's menu, and opened at the
    // row's arrow.
    void expect_menu_at(CVisualOb* widget, int row_top, const Ctl_Soundfont_base& m, int kind) {
        // A menu handle of 0 means none is open. The rows start at 3, 15 and 27, twelve apart, and
        // the menu's corner sits one pixel right of where the tests click.
        ASSERT_NE(qv::gui::open_menu(), 0u);
        EXPECT_EQ(qv::gui::window_screen_rect(qv::gui::open_menu()).TopLeft(),
                  on_screen(widget, CPoint(96, row_top)));
        // A second copy of the menu, used for its item ids: each must have a rectangle in the open
        // one.
        CMenu menu;
        menu.CreatePopupMenu();
        m.FillMenu(menu, kind);
        CRect r;
        for (const CMenu::item& i : menu.items()) EXPECT_TRUE(qv::gui::open_menu_item_rect(i.id, r)) << i.text;
    }

    // Declared ahead of files, which is built from it; members are set up in this order.
    CString module_folder = "C:\\Synth\\";
    app_file_dialog files{module_folder};
    qv::gui::scoped_file_dialog dialog;
};

} // namespace

TEST_F(SoundFontFace, ThePlayersRowsOpenTheirMenusAndAChosenRowReachesTheChoice) {
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetRect(VIEW_PANEL).Size(), CSize(100, 56 + 16));
    open_panel(140, 100);
    CVisualOb* widget = widget_of(player);
    ASSERT_NE(widget, nullptr);

    std::vector<std::string> channels;
    // One-digit channels get a second space, so "Chan  9" lines up with "Chan 10".
    for (int ch = 1; ch <= 16; ++ch) channels.push_back(ch < 10 ? "Chan  " + std::to_string(ch) : "Chan " + std::to_string(ch));
    EXPECT_EQ(texts_of(*player, Ctl_Soundfont_base::menu_channel), channels);
    EXPECT_EQ(texts_of(*player, Ctl_Soundfont_base::menu_bank),
              (std::vector<std::string>{"Bank   0", "Bank   1", "Bank 128"}))
        << "no ROM-only bank";
    EXPECT_EQ(texts_of(*player, Ctl_Soundfont_base::menu_preset),
              (std::vector<std::string>{"  1 - Piano", "  3 - Organ"}));

    click_at(widget, 95, 3);
    expect_menu_at(widget, 3, *player, Ctl_Soundfont_base::menu_channel);
    // Ids count from 34927, so + 1 is index 1, the second channel. The later choices in this test
    // act on that channel, hence GetTable()[1].
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34927 + 1));
    qv::gui::pump();
    EXPECT_EQ(player->GetSelectedChannel(), 1);

    click_at(widget, 95, 15);
    expect_menu_at(widget, 15, *player, Ctl_Soundfont_base::menu_bank);
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34927 + 1));
    qv::gui::pump();
    EXPECT_EQ(player->GetTable()[1].bank, 1);
    EXPECT_EQ(player->GetTable()[1].preset, 5) << "the bank's first playable preset";
    EXPECT_EQ(player->FindPlugByName("Bank")->GetValueText(), "1");
    EXPECT_EQ(player->FindPlugByName("Patch")->GetValueText(), "5");

    // Bank 1 holds only Strings; the preset menu needs bank 0 to offer Organ.
    player->ChooseBank(0);
    click_at(widget, 95, 27);
    expect_menu_at(widget, 27, *player, Ctl_Soundfont_base::menu_preset);
    // A preset's id carries its number and not its place: Organ is second in the menu but is 34927
    // + 2.
    ASSERT_TRUE(qv::gui::test::choose_menu_item(hl, 34927 + 2));
    qv::gui::pump();
    EXPECT_EQ(player->GetTable()[1].preset, 2);
    EXPECT_EQ(player->FindPlugByName("Patch")->GetValueText(), "2");
    EXPECT_EQ(soundfont_value_text::parse(player->GetSlotText(-1)).channels[1].preset, 2);
}

TEST_F(SoundFontFace, TheOscillatorHasBankAndPresetRowsAndNoEnabledBox) {
    Ctl_Soundfont_base* osc = make("Soundfont Oscillator", "test.sf2");
    ASSERT_NE(osc, nullptr);
    open_panel(140, 100);
    CVisualOb* widget = widget_of(osc);
    ASSERT_NE(widget, nullptr);
    click_at(widget, 95, 3);
    EXPECT_EQ(qv::gui::open_menu(), 0u) << "no channel row";
    click_at(widget, 50, 5);
    // The click fell where the player has its enabled box, and the flag is still 1.
    EXPECT_EQ(osc->GetTable()[0].enabled, 1);
    click_at(widget, 95, 15);
    expect_menu_at(widget, 15, *osc, Ctl_Soundfont_base::menu_bank);
    // Closes the menu so that the next click reaches the face.
    hl->key_press(VK_ESCAPE);
    qv::gui::pump();
    click_at(widget, 95, 27);
    expect_menu_at(widget, 27, *osc, Ctl_Soundfont_base::menu_preset);
}

TEST_F(SoundFontFace, TheEnabledBoxSwitchesTheSelectedChannelOff) {
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2");
    open_panel(140, 100);
    CVisualOb* widget = widget_of(player);
    ASSERT_NE(widget, nullptr);
    click_at(widget, 50, 5);
    // One click changes the module's table, the bank and the stored text together; the second
    // click sets the flag back.
    EXPECT_EQ(player->GetTable()[0].enabled, 0);
    EXPECT_FALSE(player->GetBank()->GetChannelSelection(0).enabled);
    EXPECT_EQ(soundfont_value_text::parse(player->GetSlotText(-1)).channels[0].enabled, 0);
    click_at(widget, 50, 5);
    EXPECT_EQ(player->GetTable()[0].enabled, 1);
}

TEST_F(SoundFontFace, LoadAsksTheDialogForABankAndLoadsTheChosenOneWithTheDefaultTable) {
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2");
    open_panel(140, 100);
    CVisualOb* widget = widget_of(player);
    ASSERT_NE(widget, nullptr);
    player->ChooseBank(1); // the table the load replaces
    // Answers are used in this order, one for each click on [LOAD]: cancel, then b.sf2, then
    // a,b.sf2.
    dialog.dialog.cancel();
    dialog.dialog.choose(module_folder + "b.sf2");
    dialog.dialog.choose(module_folder + "a,b.sf2");

    // Taken after ChooseBank(1), so it holds the changed table that a cancel must leave alone.
    const std::string before = player->GetSlotText(-1).c_str();
    click_at(widget, 10, 48);
    ASSERT_EQ(dialog.dialog.requests().size(), 1u);
    EXPECT_EQ(dialog.dialog.requests()[0].patterns, std::vector<CString>{"*.sf2"});
    EXPECT_TRUE(dialog.dialog.requests()[0].start.str().ends_with("test.sf2"))
        << dialog.dialog.requests()[0].start;
    qv::gui::pump();
    EXPECT_EQ(player->GetSlotText(-1).str(), before) << "cancelled";

    click_at(widget, 10, 48);
    qv::gui::pump();
    // The folder is dropped from the name, and the full default text shows that the earlier choice
    // of bank 1 is gone.
    EXPECT_EQ(player->GetLoadedName(), "b.sf2");
    EXPECT_EQ(player->GetSlotText(-1).str(), with_defaults("b.sf2"));
    EXPECT_EQ(player->GetBank()->GetChannelSelection(9).bank, 128);

    click_at(widget, 10, 48);
    qv::gui::pump();
    EXPECT_EQ(player->GetLoadedName(), "a,b.sf2") << "a name with a comma survives";
    EXPECT_NE(player->GetBank(), nullptr);
}

TEST_F(SoundFontFace, ABankThatDoesNotLoadSaysSoAndTheFaceShowsNone) {
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2");
    open_panel(140, 100);
    CVisualOb* widget = widget_of(player);
    ASSERT_NE(widget, nullptr);
    // Set up before the load so that the message is caught.
    qv::scoped_capture boxes;
    dialog.dialog.choose(module_folder + "missing.sf2");
    click_at(widget, 10, 48);
    qv::gui::pump();
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.last_text(), "Soundfont Player: Can't load file: missing.sf2: no such file");
    EXPECT_EQ(player->GetBank(), nullptr) << "\"NOT LOADED\"";
    EXPECT_EQ(player->GetLoadedName(), "");
}

TEST_F(SoundFontFace, AnAnswerAfterTheModuleWentReachesNothing) {
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2");
    open_panel(140, 100);
    CVisualOb* widget = widget_of(player);
    ASSERT_NE(widget, nullptr);
    dialog.dialog.choose(module_folder + "b.sf2");
    click_at(widget, 10, 48);
    // click_at has pumped only as far as the request; the answer is still waiting and comes with
    // the pump after the module is deleted.
    player->Delete();
    qv::gui::pump();
    EXPECT_EQ(dialog.dialog.requests().size(), 1u);
}

TEST_F(SoundFontFace, UnloadIsOfferedOnlyWithABank) {
    Ctl_Soundfont_base* player = make("Soundfont Player", nullptr);
    // Builds a new menu on each call, so items from an earlier call cannot be found again. The id
    // and the text must both match.
    const auto offers_unload = [player] {
        CMenu menu;
        menu.CreatePopupMenu();
        player->AddContextMenuItems(&menu);
        for (const CMenu::item& i : menu.items())
            if (i.id == UINT_PTR(Ctl_Soundfont_base::cmd_unload)) return i.text == "Unload Soundfont";
        return false;
    };
    EXPECT_FALSE(offers_unload());
    player->SetSlotText(-1, "test.sf2");
    EXPECT_TRUE(offers_unload());
    player->DoCommand(nullptr, Ctl_Soundfont_base::cmd_unload);
    EXPECT_FALSE(offers_unload());
}

TEST_F(SoundFontFace, TheFacesMatchTheirGoldenPicture) {
    // The faces must not overlap: the player at 4, 84 is 100 by 72, so it ends at 104, 156, inside
    // the 220 by 160 panel.
    Ctl_Soundfont_base* empty = make("Soundfont Player", nullptr, 4, 4);
    Ctl_Soundfont_base* osc = make("Soundfont Oscillator", "test.sf2", 112, 4);
    Ctl_Soundfont_base* player = make("Soundfont Player", "test.sf2", 4, 84);
    ASSERT_TRUE(empty && osc && player);
    ug_base* engine_side = build(player);
    ASSERT_NE(engine_side, nullptr);
    // The second channel is selected and then switched off, so the picture has a face whose
    // channel is not enabled.
    player->ChooseChannel(1);
    player->ToggleChannelEnabled(1);
    // Written on the engine's object; the module has the value only after the Refresh, which
    // therefore comes before the check and the picture.
    dynamic_cast<ug_soundfont_user*>(engine_side)->rom_indicator = 1;
    player->Refresh();
    EXPECT_EQ(player->GetRomIndicator(), 1);
    open_panel(220, 160);
    qv::gui::test::expect_golden(snapshot(), "soundfont_faces");
}
