// The on-screen keyboard on the kit's panel, playing its engine half into
// a MIDI listener: notes under the mouse, the computer keys, latch mode,
// glissandos, no engine half, an engine rebuild, a stored rectangle and
// its face.
#include "document/document_file_version.h"
#include "engine/connector.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "modules/midi/ug_midi_device.h"
#include "modules/midi/ug_midi_keyboard.h"
#include "panel/CMyOwnerDrawn.h"
#include "panel_modules/Ctl_Keyboard2.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace panel_module_test;

namespace {

// Collects what arrives at its MIDI input, in arrival order and unfiltered. The first argument of
// on_midi is dropped, so the tests compare content and order but not timing.
class keyboard_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new keyboard_listener; }
    void on_midi(uint32_t, uint32_t message) override { got.push_back(message); }
    std::vector<uint32_t> got;
};

// Packs a note-on the way the engine sends it: status in the low byte, then note, then velocity
// 90. on(60) is 0x5A3C90.
uint32_t on(int note) { return 0x90u | uint32_t(note) << 8 | 90u << 16; }
// The release has status 0x80 and velocity 64, so off(60) is 0x403C80. A note-on with velocity
// zero would not match it.
uint32_t off(int note) { return 0x80u | uint32_t(note) << 8 | 64u << 16; }

// A test calls make() first, since keys, heard and widget are null until then. Mouse positions are
// given relative to the widget and turned into screen points by at() and click_at().
class KeyboardFace : public engine_panel_rig {
protected:
    // A new keyboard on the panel; with an engine half playing into the
    // listener unless asked not to.
    void make(bool with_engine = true) {
        keys = add_as<Ctl_Keyboard2>("KeyBoard", 4, 4);
        ASSERT_NE(keys, nullptr);
        if (with_engine) {
            // A failed ASSERT leaves make() but not the test that called it, so the pointers set
            // further down would stay null.
            auto* engine_side = dynamic_cast<ug_midi_keyboard*>(build(keys));
            ASSERT_NE(engine_side, nullptr);
            heard = engine.add<keyboard_listener>();
            // The connection is in place before start(), so the listener is part of the engine
            // from its first run.
            connect_plugs(engine_side->get_plug(ug_midi_keyboard::pn_midi_out),
                          heard->get_plug(ug_midi_device::pn_midi_in));
            start();
        }
        open_panel(140, 60);
        // The widget is looked up after open_panel(), because it belongs to the face the open
        // panel shows.
        widget = find_one<CMyOwnerDrawn>(face_of(keys));
        ASSERT_NE(widget, nullptr);
    }
    // What the engine sent since the last look.
    std::vector<uint32_t> sent() {
        // Notes reach the listener when the engine runs, so it is advanced before looking. The
        // swap then empties the listener, and the next call reports newer messages alone. Without
        // an engine half the result is empty.
        run(16);
        std::vector<uint32_t> words;
        if (heard) words.swap(heard->got);
        return words;
    }
    void click_at(int x, int y) {
        hl->advance(1000); // never a double click
        hl->click(on_screen(widget, CPoint(x, y)));
    }
    CPoint at(int x, int y) { return on_screen(widget, CPoint(x, y)); }

    Ctl_Keyboard2* keys = nullptr;
    keyboard_listener* heard = nullptr;
    CVisualOb* widget = nullptr;
};

} // namespace

TEST_F(KeyboardFace, ANewKeyboardIsSizedToItsFace) {
    CUG* fresh = add("KeyBoard", 4, 4);
    ASSERT_NE(fresh, nullptr);
    // add() gets just the corner (4, 4). The size, 120 by 35, comes from the module itself.
    EXPECT_EQ(fresh->GetRect(VIEW_PANEL), CRect(4, 4, 124, 39)) << "the face and the title strip";
}

TEST_F(KeyboardFace, TheNoteUnderTheMouseIsPlayedWhileTheButtonIsDown) {
    make();
    ASSERT_EQ(widget->GetClientRect().Width(), 120);
    const int h = widget->GetClientRect().Height();
    // Upper-half points left of x = 11 are the latch box's: x = 4 is
    // reached through the note rule alone.
    const struct {
        // The rows fit white keys six pixels wide starting at note 36. x = 119 lies in the
        // twentieth, two octaves and nine semitones up: 36 + 24 + 9 = 69. Near the top, x = 28
        // hits the black key 44, while x = 16 and x = 41 stay white because E-F and B-C have no
        // black key between them. A far too large x stops at 127.
        int x, y, note;
        bool click;
    } rows[] = {{0, h - 4, 36, true},  {6, h - 4, 38, true},  {4, 2, 37, false},
                {28, 5, 44, true},     {16, 5, 40, true},     {41, 2, 47, true},
                {119, h - 4, 69, true}, {100000, h - 4, 127, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        EXPECT_EQ(Ctl_Keyboard2::NoteAt(r.x, r.y, CSize(120, h)), r.note);
        // Two rows cannot be clicked as notes: one lies in the latch box, the other far outside
        // the widget.
        if (!r.click) continue;
        hl->advance(1000);
        hl->move_to(at(r.x, r.y));
        hl->press();
        EXPECT_TRUE(keys->IsHeld(r.note));
        // Looking between press and release shows that the note-off waits for the button to come
        // up.
        EXPECT_EQ(sent(), std::vector<uint32_t>{on(r.note)});
        hl->release();
        EXPECT_FALSE(keys->IsHeld(r.note));
        EXPECT_EQ(sent(), std::vector<uint32_t>{off(r.note)});
    }
    // The clicks at x = 0 and x = 6 were made near the bottom edge, below the latch box, so the
    // latch must still be off.
    EXPECT_FALSE(keys->IsLatched());
}

TEST_F(KeyboardFace, ComputerKeysPlayWithoutShiftControlOrRepeats) {
    make();
    click_at(60, 15); // the press makes the face the key target
    static_cast<CWnd&>(window).SetFocus();
    // The click above played a note of its own. Its messages are thrown away here so that the next
    // look sees the keys alone.
    sent();
    hl->key_down('Q');
    EXPECT_EQ(sent(), std::vector<uint32_t>{on(60)});
    hl->key_down('Q', 1, true);
    EXPECT_TRUE(sent().empty()) << "an auto-repeat";
    hl->key_up('Q');
    EXPECT_EQ(sent(), std::vector<uint32_t>{off(60)});
    for (UINT modifier : {UINT(VK_SHIFT), UINT(VK_CONTROL)}) {
        hl->key_down(modifier);
        // Pressed and released while the modifier is down, the key must give neither a note-on nor
        // a stray note-off.
        hl->key_press('Q');
        hl->key_up(modifier);
        EXPECT_TRUE(sent().empty()) << modifier;
    }
    hl->key_press('P');
    hl->key_press('K'); // not mapped
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(76), off(76)}));
    // The lookup takes lower case too. The Z row starts an octave below the Q row, 48 against 60.
    EXPECT_EQ(Ctl_Keyboard2::NoteOfKey('z'), 48);
    EXPECT_EQ(Ctl_Keyboard2::NoteOfKey('0'), 75);
}

TEST_F(KeyboardFace, LatchedClicksToggleKeysAndUnlatchingReleasesThemAll) {
    make();
    click_at(2, 2);
    EXPECT_TRUE(keys->IsLatched());
    // A click in the latch box switches the mode without playing the key drawn beneath it.
    EXPECT_TRUE(sent().empty());
    click_at(0, 15);
    click_at(12, 15);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(36), on(40)})) << "held after the release";
    click_at(0, 15);
    EXPECT_EQ(sent(), std::vector<uint32_t>{off(36)});
    click_at(24, 15);
    sent();
    click_at(2, 2);
    EXPECT_FALSE(keys->IsLatched());
    // Key 36 was already toggled off, so unlatching releases just the two still held, 40 and 43.
    EXPECT_EQ(sent(), (std::vector<uint32_t>{off(40), off(43)}));
    EXPECT_FALSE(keys->IsHeld(40));
}

TEST_F(KeyboardFace, ADragAcrossThreeKeysSoundsOneKeyAtATime) {
    make();
    hl->advance(1000);
    hl->move_to(at(1, 15));
    hl->press();
    hl->move_to(at(7, 15));
    hl->move_to(at(8, 15)); // the same key
    hl->move_to(at(13, 15));
    hl->release();
    // The new key's note-on goes out before the old key's note-off, so neighbouring notes overlap
    // for a moment. The move from x = 7 to x = 8 stays within key 38 and adds nothing.
    EXPECT_EQ(sent(), (std::vector<uint32_t>{on(36), on(38), off(36), on(40), off(38), off(40)}));
    for (int n = 0; n < 128; ++n) EXPECT_FALSE(keys->IsHeld(n)) << n;
}

TEST_F(KeyboardFace, WithoutAnEngineHalfAClickSendsAndHoldsNothing) {
    make(false);
    hl->advance(1000);
    hl->move_to(at(0, 15));
    hl->press();
    // Checked while the button is still down: a key counts as held only if there is an engine half
    // to play it.
    EXPECT_FALSE(keys->IsHeld(36));
    hl->release();
}

TEST_F(KeyboardFace, AnEngineRebuildForgetsTheHeldKeys) {
    make();
    // Latching keeps key 36 held with no button down, so the rebuild is what clears it.
    click_at(2, 2);
    click_at(0, 15);
    ASSERT_TRUE(keys->IsHeld(36));
    const CBitmap held = snapshot();
    keys->ForgetDspObject();
    EXPECT_FALSE(keys->IsHeld(36));
    // The pixel lies inside the white key 36, two pixels from its left edge, and must differ from
    // the picture taken while the key was held.
    EXPECT_NE(snapshot().GetPixel(in_window(widget).left + 2, in_window(widget).top + 15),
              held.GetPixel(in_window(widget).left + 2, in_window(widget).top + 15))
        << "the face no longer shows it";
}

TEST_F(KeyboardFace, TwoLatchedKeysMatchTheGoldenPicture) {
    make();
    click_at(2, 2);
    click_at(0, 15); // C, a white key
    // x = 22 is near the border between F and G at 24, and y = 5 is high enough to reach the black
    // key there.
    click_at(22, 5); // F sharp, a black key
    ASSERT_TRUE(keys->IsHeld(36));
    ASSERT_TRUE(keys->IsHeld(42));
    qv::gui::test::expect_golden(snapshot(), "keyboard_latched");
}

TEST_F(KeyboardFace, AStoredKeyboardKeepsItsRectangle) {
    load(R"({"patch": {"modules": [{"id": "top", "type": "Container", "title": "Top",
      "modules": [{"id": "keys", "type": "KeyBoard", "title": "Keys", "panel_rect": [8, 20, 208, 60]}]}]}})");
    auto* stored = dynamic_cast<Ctl_Keyboard2*>(module_titled("Keys"));
    ASSERT_NE(stored, nullptr);
    // The stored size of 200 by 40 wins over the 120 by 35 that a new keyboard gets.
    EXPECT_EQ(stored->GetRect(VIEW_PANEL), CRect(8, 20, 208, 60));

    // The old keyboard of early documents: a self-drawing control of int
    // slots.
    const std::vector<uint8_t> bytes = qv::patch::write_patch(R"({"content": [{"object": {"class": "Ctl_Keyboard",
        "plugs": [], "title": "Old Keys", "int_slots": [0, 0], "panel_rect": [1, 2, 121, 37]}}]})");
    // The file reads straight from the vector's memory, so bytes has to outlive the file and the
    // archive.
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    // The scope must be open before ReadObject, so that the object is read as one from a document
    // of this version.
    document_version_scope scope(110000);
    std::unique_ptr<CObject> read(ar.ReadObject(QV_RUNTIME_CLASS(Ctl_Keyboard)));
    auto* old = dynamic_cast<Ctl_Keyboard*>(read.get());
    ASSERT_NE(old, nullptr);
    old->Setup(true);
    EXPECT_EQ(old->GetTitle(), "Old Keys");
    EXPECT_EQ(old->GetRect(VIEW_PANEL), CRect(1, 2, 121, 37));
}
