// Computer keys playing the "KeyBoard" of a plug-in's editor through the
// entry point (tests/plugins/corvalune/keyboard_patch.json), on the
// headless display: keys the display reports after a click anywhere on
// the panel, and keys the host hands the editor (effEditKeyDown and
// effEditKeyUp), each a note-on when pressed and a note-off when let go;
// what the host's key codes become.
#include "tests/shell/keyboard_notes_fixture.h"

#include "framework/gui/window_constants.h"
#include "shell/host_key_code.h"
#include "tools/qvhost/editor_display.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvhost;

namespace {

constexpr int width = 200, height = 60;
// A white key of the keyboard (note 36), and the panel beside it.
constexpr int key_x = 12, key_y = 40, panel_x = 170, panel_y = 40;

qv::test_display::input_request click_at(int x, int y) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::click;
    r.x = x, r.y = y;
    return r;
}

// One such request both presses the key and lets it go: 'Q' gives "on 60" and "off 60".
qv::test_display::input_request typed(uint32_t vk, uint32_t character) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::key_press;
    r.key = vk;
    r.character = character;
    return r;
}

// VST 2 passes the character as the index, the virtual key as the value and the modifier bits as
// the float. The result is 1 when the editor takes the key and 0 when it does not.
VstIntPtr host_key(plugin_instance& p, bool down, int character, int virt = 0, int modifiers = 0) {
    return p.dispatch(down ? effEditKeyDown : effEditKeyUp, character, virt, nullptr, float(modifiers));
}

// The members depend on those above them: the plug-in needs the host, and the display and player
// need the plug-in. Their order makes them go away in reverse.
class EditorKeys : public ::testing::Test {
protected:
    void SetUp() override {
        plugin.open();
        ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
        plugin.idle();
        player.play(0.02); // the engine runs, so the keys' notes reach it
    }
    // Expects an open editor, so a test that closes it opens it again.
    void TearDown() override { plugin.dispatch(effEditClose); }

    host_context host;
    plugin_instance plugin{QV_CORVALUNE_KEYBOARD, host};
    editor_display display{plugin};
    piecewise_player player{plugin};
};

} // namespace

TEST_F(EditorKeys, AfterAClickOnThePanelTheDisplaysKeysPlayTheKeyMap) {
    display.input(typed('Q', 'q'));
    player.play(0.02);
    EXPECT_TRUE(sent_notes(host).empty()) << "nothing holds the keys before a click";

    // Beside the keys, so the click gives the panel the keyboard's input without sounding a note
    // of its own.
    display.input(click_at(panel_x, panel_y));
    // Z and Q lie an octave apart, at 48 and 60, and the digit 2 is the black key just above Q,
    // 61.
    for (auto [vk, ch] : {std::pair{'Q', 'q'}, {'Z', 'z'}, {'2', '2'}}) display.input(typed(vk, ch));
    player.play(0.02);
    EXPECT_EQ(sent_notes(host), (std::vector<std::string>{"on 60", "off 60", "on 48", "off 48", "on 61", "off 61"}));
}

TEST_F(EditorKeys, TheHostsKeysPlayWhileItHoldsThemAndShiftOrCtrlPlayNothing) {
    // A closed editor takes none.
    plugin.dispatch(effEditClose);
    EXPECT_EQ(host_key(plugin, true, 'q'), 0);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    plugin.idle();

    EXPECT_EQ(host_key(plugin, true, 'q'), 1) << "the keyboard takes keys";
    player.play(0.02);
    // The repeat is taken, with a result of 1, yet sends no second note-on.
    EXPECT_EQ(host_key(plugin, true, 'q'), 1) << "the host's repeat";
    player.play(0.02);
    EXPECT_EQ(sent_notes(host), (std::vector<std::string>{"on 60"})) << "held, it sounds once";
    EXPECT_EQ(host_key(plugin, false, 'q'), 1);
    // With Shift or Command held, the presses and releases of 'e' leave nothing in the list
    // checked below.
    host_key(plugin, true, 'e', 0, MODIFIER_SHIFT);
    host_key(plugin, false, 'e', 0, MODIFIER_SHIFT);
    host_key(plugin, true, 'e', 0, MODIFIER_COMMAND);
    host_key(plugin, false, 'e', 0, MODIFIER_COMMAND);
    // A capital letter without the Shift modifier still plays: what counts is the modifier bits,
    // not the letter's case.
    host_key(plugin, true, 'P');
    host_key(plugin, false, 'P');
    player.play(0.02);
    // The list holds every note since the test began, so "on 60" from the earlier check is in it
    // again.
    EXPECT_EQ(sent_notes(host), (std::vector<std::string>{"on 60", "off 60", "on 76", "off 76"}));
}

TEST(HostKeyCodes, LettersDigitsAndNamedKeysBecomeTheLayersKeys) {
    struct key_case {
        VstKeyCode from;
        UINT vk;
        uint32_t character;
        bool shift, control;
    };
    // Letters get an upper-case key code but keep their character as given. '+' has a character
    // and no key code, and a keypad digit becomes the plain digit. Control and Command both set
    // control. The last two rows, a named key without a counterpart and a negative character, come
    // out as all zeros.
    const key_case cases[] = {
        {{'q', 0, 0}, 'Q', 'q', false, false},
        {{'Q', 0, MODIFIER_SHIFT}, 'Q', 'Q', true, false},
        {{'2', 0, MODIFIER_CONTROL}, '2', '2', false, true},
        {{'+', 0, 0}, 0, '+', false, false},
        {{0, VKEY_RETURN, 0}, VK_RETURN, 0, false, false},
        {{0, VKEY_SPACE, MODIFIER_COMMAND}, VK_SPACE, ' ', false, true},
        {{0, VKEY_F12, 0}, VK_F12, 0, false, false},
        {{0, VKEY_NUMPAD7, 0}, '7', '7', false, false},
        {{0, VKEY_PAGEUP, 0}, VK_PRIOR, 0, false, false},
        {{0, VKEY_MULTIPLY, 0}, 0, 0, false, false},
        {{-5, 0, 0}, 0, 0, false, false},
    };
    for (const key_case& c : cases) {
        const host_key_code k = host_key_from_vst(c.from);
        // The virtual key is a byte, which would print as a character without the cast.
        EXPECT_EQ(k.vk, c.vk) << c.from.character << " " << int(c.from.virt);
        EXPECT_EQ(k.character, c.character) << c.from.character << " " << int(c.from.virt);
        EXPECT_EQ(k.shift, c.shift);
        EXPECT_EQ(k.control, c.control);
    }
}
