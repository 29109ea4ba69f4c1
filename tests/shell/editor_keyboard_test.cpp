// A plug-in the patch tool makes from a patch whose "KeyBoard" plays a
// "Soundfont Player" (a bank of two presets at different levels embedded
// in the patch), through the entry point with its editor on the headless
// display: clicks on the keyboard sound in the render that runs, the
// player's preset menu changes what sounds, a program change shows on the
// face, unloading the bank from the face's menu silences it; and the same
// patch naming a bank it does not hold.
#include "tests/framework/gui/gui_fixture.h"
#include "tests/modules/soundfont/soundfont_bytes_fixture.h"
#include "tests/shell/entry_player_fixture.h"

#include "engine/ug_base.h"
#include "framework/number_text.h"
#include "modules/midi/ug_midi_keyboard.h"
#include "modules/soundfont/Jzone.h"
#include "panel_modules/Ctl_Soundfont_base.h"
#include "tools/qvhost/editor_display.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "tools/qvpatch/qvpatch_command.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace qvhost;

namespace {

// These match the patch's own "panel" of 240 by 100. face_of also uses the width as the picture's
// row length.
constexpr int width = 240, height = 100;
// The tests leave the render's sample rate at its default and use this constant to turn seconds
// into sample positions, so the two must agree: 0.5 s is sample 22050.
constexpr double rate = 44100.0;
// The keyboard's keys and the player's face in the host window: the
// modules at (4, 4) and (130, 4), their faces under the title strip.
constexpr int keys_x = 4, keys_y = 18;
constexpr int face_x = 130, face_y = 18;

// Preset 0 "Soft" and preset 1 "Loud" of bank 0: the same looped sine at
// a quarter and at the whole of 16000.
std::string two_preset_bank_hex() {
    sf_bytes::bank b;
    for (int amplitude : {4000, 16000}) {
        sf_bytes::sample s;
        // One cycle takes 100 samples, so the loop from 100 to 1900 holds 18 whole cycles and
        // joins without a jump. Changing the period or either loop point must keep that.
        for (int i = 0; i < 2000; ++i) s.data.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * i / 100.0))));
        s.loop_start = 100, s.loop_end = 1900;
        b.samples.push_back(s);
    }
    // Instrument i plays sample i, looped (mode 1) so that a held key keeps sounding. SoundFont
    // wants the sample generator last in its zone.
    for (uint16_t i = 0; i < 2; ++i) b.instruments.push_back({{sf_bytes::zone{{SF_GEN_SAMPLE_MODES, 1}, {SF_GEN_SAMPLE, i}}}});
    b.presets.push_back({"Soft", 0, 0, {sf_bytes::zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"Loud", 1, 0, {sf_bytes::zone{{SF_GEN_INSTRUMENT, 1}}}});
    std::string hex;
    // Two digits for each byte, with the leading zero kept: 10 becomes "0a".
    for (uint8_t v : b.build()) hex += qv::format_c("%02x", v);
    return hex;
}

// The bank's name goes in twice, as the embedded file's name and as the player's value, and the
// two must match for the player to find it. It is pasted into the JSON unescaped. The host's MIDI
// In is wired straight to the player, while the keyboard's notes go both to the player and out to
// the host.
std::string keys_patch(const std::string& bank_name, bool embed) {
    const std::string embedded =
        embed ? R"({"class": "imbedded_file", "name": ")" + bank_name + R"(", "data": ")" + two_preset_bank_hex() + R"("})"
              : "";
    return R"({"document": {"unique_id": "QvKs", "panel": [240, 100], "embedded_files": [)" + embedded +
           R"(]}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Keys",
      "modules": [{"id": "keys", "type": "KeyBoard", "title": "Keys", "panel_rect": [4, 4, 124, 39]},
                  {"id": "sf", "type": "Soundfont Player", "title": "Player", "value": ")" +
           bank_name + R"(", "panel_rect": [130, 4, 230, 76]}],
      "wires": [{"from": ["keys", "MIDI Out"], "to": ["sf", "MIDI In"]},
                {"from": ["keys", "MIDI Out"], "to": ["io", "MIDI Out"]},
                {"from": ["io", "MIDI In"], "to": ["sf", "MIDI In"]},
                {"from": ["sf", "Left Out"], "to": ["io", "Out Left"]},
                {"from": ["sf", "Right Out"], "to": ["io", "Out Right"]}]}]}})";
}

// The window includes its start and excludes its end, and is cut to the buffer's length. One that
// lies wholly past the end gives 0, just as silence does.
float peak(const std::vector<float>& s, double from, double to) {
    float p = 0;
    for (size_t i = static_cast<size_t>(from * rate); i < static_cast<size_t>(to * rate) && i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

// The button stays at its default; the unload test sets it to 2 on the returned request for a
// right click.
qv::test_display::input_request click_at(int x, int y) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::click;
    r.x = x, r.y = y;
    return r;
}

qv::test_display::input_request key(uint32_t vk) {
    qv::test_display::input_request r;
    r.kind = qv::test_display::input_request::key_press;
    r.key = vk;
    return r;
}

// The player's face in a picture of the host window.
std::vector<uint32_t> face_of(const std::vector<uint32_t>& picture) {
    std::vector<uint32_t> face;
    // Rows are picked out with the constant width, so the picture must come from a display started
    // at exactly that width, not from the wider window of the unload test.
    for (int y = face_y; y < face_y + 56 && y < height; ++y)
        for (int x = face_x; x < face_x + 100 && x < width; ++x) face.push_back(picture[size_t(y * width + x)]);
    return face;
}

// Runs the patch tool in this process to make Keys.so in a folder of its own. A constructor cannot
// use ASSERT, so a failure is recorded in made and each test asserts it before loading the
// library. Declare it ahead of the plugin_instance, so that the folder outlives the loaded
// plug-in.
struct keys_plugin {
    keys_plugin() {
        write_file(folder.file("keys.json"), keys_patch("two.sf2", true));
        std::ostringstream out, err;
        made = qv::patch::run_qvpatch({"plugin", folder.file("keys.json"), folder.path.string(), "--name", "Keys", "--player", QV_PLAYER},
                                      out, err) == 0;
        EXPECT_TRUE(made) << err.str();
    }
    scratch_folder folder;
    bool made = false;
    std::string path() const { return folder.file("Keys.so"); }
};

} // namespace

// One render carries the whole story: C sounds from 0.1 to 0.4 s with "Soft", E from 0.6 to 0.9 s
// with "Loud", and a program change at 1.1 s goes back to "Soft". The levels are measured in
// windows between these moments, so moving a gesture means moving its window too.
TEST(EditorKeyboard, ClicksPlayTheBankThroughTheEditorAndTheFaceFollowsProgramChanges) {
    keys_plugin made;
    ASSERT_TRUE(made.made);
    host_context host;
    plugin_instance p(made.path(), host);
    p.open();
    editor_display display(p);
    ASSERT_TRUE(display.start(width, height, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();
    const std::string png = made.folder.file("panel.png");
    ASSERT_TRUE(display.write_png(png));
    qv::gui::test::expect_golden(qv::gui::test::read_picture(png), "keyboard_soundfont_plugin");
    // Taken before anything is played, as the reference for both later faces.
    const std::vector<uint32_t> soft_face = face_of(display.picture());

    // Gestures between the blocks of one render, on the UI thread.
    std::vector<uint32_t> loud_face, after_program_change;
    // Kept in rising order of time, since the progress callback looks only at the next entry.
    std::vector<std::pair<double, std::function<void()>>> script = {
        {0.1, [&] {
             // With the latch on, a clicked key sounds until it is clicked again, which the steps
             // at 0.4 and 0.9 s do. It is switched on once and stays on for E.
             display.input(click_at(keys_x + 2, keys_y + 2)); // latch
             display.input(click_at(keys_x + 1, keys_y + 15)); // C, note 36
         }},
        {0.4, [&] { display.input(click_at(keys_x + 1, keys_y + 15)); }},
        {0.6, [&] {
             display.input(click_at(face_x + 95, face_y + 27)); // the preset menu
             // The first Down lands on the menu's first item, so two reach the second preset,
             // "Loud".
             display.input(key(VK_DOWN));
             display.input(key(VK_DOWN));
             display.input(key(VK_RETURN));
             p.idle();
             loud_face = face_of(display.picture());
             // Clicked only after the preset has changed, so that E plays with "Loud" from its
             // start.
             display.input(click_at(keys_x + 13, keys_y + 15)); // E, note 40
         }},
        {0.9, [&] { display.input(click_at(keys_x + 13, keys_y + 15)); }},
        {1.15, [&] {
             p.idle();
             after_program_change = face_of(display.picture());
         }},
    };
    size_t next = 0;
    render_options o;
    o.seconds = 1.3;
    // Rendering stays on the calling thread, so the gestures run on the thread that opened the
    // editor.
    o.audio_thread = false;
    // A gesture runs at the first report that reaches its time: the one at 0.1 s waits for 4410
    // samples. The loop lets several that fall due together run in order, and next moves on before
    // the call, so each runs once.
    o.progress = [&](int64_t done, int64_t) {
        while (next < script.size() && double(done) >= script[next].first * rate) script[next++].second();
    };
    midi_sequence midi;
    // Program 0 on the first channel is "Soft". The script reads the face 0.05 s later.
    midi.events = {{1.1, {0xC0, 0}}};
    midi.end_seconds = 1.3;
    const audio_buffer a = render(p, midi, o);
    // Had a gesture not run, the silence checks could pass without testing anything.
    ASSERT_EQ(next, script.size());
    const std::vector<float>& left = a.channels[0];
    EXPECT_EQ(peak(left, 0.0, 0.1), 0.0f) << "silent before the key";
    const float soft = peak(left, 0.2, 0.4), loud = peak(left, 0.7, 0.9);
    EXPECT_GT(soft, 0.01f);
    // The samples' amplitudes are 16000 and 4000, hence a ratio of 4, with a tenth allowed either
    // way.
    EXPECT_NEAR(loud / soft, 4.0f, 0.4f) << soft << " " << loud;
    // The window opens 0.1 s after the key is let go, which leaves time for the note's release.
    EXPECT_EQ(peak(left, 0.5, 0.6), 0.0f) << "the first key falls silent";
    EXPECT_EQ(peak(left, 1.0, 1.3), 0.0f) << "the second key falls silent";
    EXPECT_NE(loud_face, soft_face) << "the menu's preset shows";
    EXPECT_EQ(after_program_change, soft_face) << "the program change's preset shows";
    p.dispatch(effEditClose);
}

// C is played and let go while the bank is loaded, then the bank is unloaded during the same
// render and E is latched. The player still gets E's note but has nothing to sound it with.
TEST(EditorKeyboard, UnloadingTheBankFromTheFacesMenuShowsOnTheFaceAndSilencesTheNextNotes) {
    keys_plugin made;
    ASSERT_TRUE(made.made);
    host_context host;
    plugin_instance p(made.path(), host);
    p.open();
    editor_display display(p);
    // A host window wider than the editor, so that the menu shows whole.
    ASSERT_TRUE(display.start(width + 120, height, pinned_fonts_file()));
    ASSERT_EQ(p.dispatch(effEditOpen, 0, 0, display.host_window()), 1);
    p.idle();

    // A failed ASSERT in here leaves only the lambda, so the script and the render carry on.
    auto golden = [&](const char* name) {
        const std::string png = made.folder.file(std::string(name) + ".png");
        ASSERT_TRUE(display.write_png(png));
        qv::gui::test::expect_golden(qv::gui::test::read_picture(png), name);
    };
    std::vector<std::pair<double, std::function<void()>>> script = {
        {0.1, [&] {
             display.input(click_at(keys_x + 2, keys_y + 2)); // latch
             display.input(click_at(keys_x + 1, keys_y + 15)); // C, note 36
         }},
        {0.3, [&] { display.input(click_at(keys_x + 1, keys_y + 15)); }},
        {0.4, [&] {
             qv::test_display::input_request right = click_at(face_x + 50, face_y + 30);
             right.button = 2;
             display.input(right);
             p.idle();
             golden("soundfont_menu_plugin");
             display.input(key(VK_DOWN)); // "Unload Soundfont"
             display.input(key(VK_RETURN));
             p.idle();
             golden("soundfont_unloaded_plugin");
             display.input(click_at(keys_x + 13, keys_y + 15)); // E, note 40
         }},
        {0.7, [&] { display.input(click_at(keys_x + 13, keys_y + 15)); }},
    };
    size_t next = 0;
    render_options o;
    o.seconds = 0.8;
    o.audio_thread = false;
    o.progress = [&](int64_t done, int64_t) {
        while (next < script.size() && double(done) >= script[next].first * rate) script[next++].second();
    };
    // No MIDI comes from the host, so whatever sounds was played on the keyboard.
    const audio_buffer a = render(p, sequence_from_notes({}), o);
    ASSERT_EQ(next, script.size());
    // Without this the silence after unloading would prove nothing.
    EXPECT_GT(peak(a.channels[0], 0.15, 0.3), 0.01f) << "the bank plays before";
    EXPECT_EQ(peak(a.channels[0], 0.45, 0.8), 0.0f) << "and not after it was unloaded";
    p.dispatch(effEditClose);
}

TEST(EditorKeyboard, TheValidatorPassesThePlugIn) {
    keys_plugin made;
    ASSERT_TRUE(made.made);
    // As CI runs it: the host program, without a display.
    const std::string command =
        "env -u DISPLAY \"" + std::string(QV_QVHOST) + "\" validate \"" + made.path() + "\" --quick 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    // The output has been read to its end before this wait, so the child cannot block on a full
    // pipe. The status also tells a crash by signal from an ordinary exit, and both fail the test
    // with the output shown.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

// Nothing is embedded, so the player's value names a bank that cannot be found. No editor is
// opened: the key press is queued straight to the keyboard's DSP object and takes effect in the
// next block played.
TEST(EditorKeyboard, AMissingBankIsToldOnceAndTheKeyboardStillPlays) {
    entry_player p("KeysMissing", keys_patch("missing.sf2", false));
    p.play(256);
    p.idle();
    ASSERT_EQ(p.boxes.sink.count(), 1u);
    EXPECT_NE(std::string(p.boxes.sink.last_text()).find("missing.sf2"), std::string::npos)
        << p.boxes.sink.last_text();
    auto* player = dynamic_cast<Ctl_Soundfont_base*>(p.module("Player"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetBank(), nullptr) << "\"NOT LOADED\"";
    CUG* keys = p.module("Keys");
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(keys->GetDspObject(), nullptr);
    keys->GetDspObject()->queue_command(ug_midi_keyboard::CMD_KEY_DOWN, 60);
    p.play(256);
    ASSERT_EQ(p.midi_out.size(), 1u);
    // The status is in the lowest byte, then the note, then the velocity: 0x90, 60 and 90 pack
    // into 0x5A3C90.
    EXPECT_EQ(p.midi_out[0].word, 0x90u | 60u << 8 | 90u << 16);
}
