// qvhost editor: the editor test plug-ins' panels on their headless
// display (the test knob's in a panel group beside a tab box, the
// library's "Slider" as a knob, shown also through a sub panel beside one
// as a track bar, meters and consoles on a tone, and image knobs on the
// patch-memory bridges), the golden pictures, a scripted knob drag heard as automation and measured
// in a render, a page chosen by a list entry, a sub panel's programs
// stepped by its strip's arrows, meters heard by the host as they move,
// the script's mistakes and an effect without an editor.
#include "tests/framework/gui/gui_fixture.h"

#include "framework/gui/CBitmap.h"
#include "framework/gui/png_codec.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace qvhost;
using qv::gui::test::picture_part;
using qv::gui::test::read_picture;

namespace {

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_editor_" + std::to_string(getpid()) + "_" + name)).string();
}

struct run_result {
    int code;
    std::string out, err;
};

run_result run_tool(const command_args& args) {
    std::ostringstream out, err;
    const int code = run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

std::string write_script(const std::string& name, const std::string& text) {
    const std::string path = temp_path(name);
    std::ofstream(path) << text;
    return path;
}

// The smallest rectangle holding every pixel that differs.
CRect changed_area(const CBitmap& before, const CBitmap& after) {
    CRect changed;
    for (int y = 0; y < after.GetHeight(); ++y)
        for (int x = 0; x < after.GetWidth(); ++x)
            if (before.GetPixel(x, y) != after.GetPixel(x, y)) changed.UnionRect(changed, CRect(x, y, x + 1, y + 1));
    return changed;
}

bool inside(const CRect& r, const CRect& within) {
    return r.left >= within.left && r.top >= within.top && r.right <= within.right && r.bottom <= within.bottom;
}

// Some pixels differ, and every one that does lies within `within`.
void expect_changed_within(const CBitmap& before, const CBitmap& after, const CRect& within) {
    ASSERT_EQ(before.GetSize(), after.GetSize());
    const CRect changed = changed_area(before, after);
    EXPECT_FALSE(changed.IsRectEmpty());
    EXPECT_TRUE(inside(changed, within))
        << changed.left << "," << changed.top << " " << changed.right << "," << changed.bottom;
}

// The left channel's peak of each "render" step, in order.
std::vector<double> left_peaks(const std::string& out) {
    std::vector<double> peaks;
    const std::string mark = "channel 1 peak ";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1))
        peaks.push_back(std::stod(out.substr(at + mark.size())));
    return peaks;
}

} // namespace

TEST(QvhostEditor, ThePanelMatchesItsGoldenPicture) {
    const std::string png = temp_path("panel.png");
    const run_result r = run_tool({"editor", QV_CORVALUNE_EDITOR, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("editor 320 x 200 in a window of 320 x 200"), std::string::npos) << r.out;
    qv::gui::test::expect_golden(read_picture(png), "editor_panel");
    std::filesystem::remove(png);
}

TEST(QvhostEditor, AKnobDraggedUpIsHeardAsAutomationAndRenderedAsItsNewValue) {
    const std::string png = temp_path("dragged.png"), snap = temp_path("before.png");
    const std::string script = write_script("drag.txt", "snapshot " + snap +
                                                            "\n# the knob's centre, up 60 pixels: 30 of 100 positions\n"
                                                            "drag 36 58 36 -2 6\nidle 3\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_EDITOR, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("automate 0 0.800000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 1 peak 0.800000 last 0.800000 channel 2 peak 0.800000 last 0.800000"),
              std::string::npos)
        << r.out;
    // The knob and the edit box show the new value; nothing else changed.
    const CBitmap before = read_picture(snap), after = read_picture(png);
    expect_changed_within(before, after, CRect(20, 42, 166, 74));
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, AListEntryChoosingPage2ShowsTheSecondKnobAloneAndTheSoundStays) {
    const std::string png = temp_path("page2.png"), snap = temp_path("page1.png");
    // The list entry over the tab box: open its list, step to the second
    // page, click the list away.
    const std::string script = write_script(
        "pages.txt", "snapshot " + snap + "\nclick 240 34\nkey Escape\nkey Down\nclick 150 180\nidle 2\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_EDITOR, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("automate"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 1 peak 0.500000 last 0.500000 channel 2 peak 0.500000 last 0.500000"),
              std::string::npos)
        << r.out;
    const CBitmap before = read_picture(snap), after = read_picture(png);
    ASSERT_EQ(before.GetSize(), after.GetSize());
    // The first page's knob (at 202, 74 in the box at 192, 56) gives way to
    // the second page's (50 pixels right); only the list and the box change.
    const CPoint first(218, 90), second(268, 90);
    EXPECT_EQ(after.GetPixel(second.x, second.y), before.GetPixel(first.x, first.y));
    EXPECT_NE(after.GetPixel(first.x, first.y), before.GetPixel(first.x, first.y));
    EXPECT_NE(before.GetPixel(second.x, second.y), before.GetPixel(first.x, first.y));
    expect_changed_within(before, after, CRect(192, 24, 300, 124));
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, TheSlidersKnobShowsAsItsGoldenPictureAndADragIsHeardAndRendered) {
    const std::string png = temp_path("slider_dragged.png"), snap = temp_path("slider_before.png");
    const std::string script = write_script("slider_drag.txt", "snapshot " + snap +
                                                                   "\n# the knob's centre, up 60 pixels: 30 of 100 "
                                                                   "positions\ndrag 41 46 41 -14 6\nidle 3\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_SLIDER_EDITOR, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("editor 160 x 120 in a window of 160 x 120"), std::string::npos) << r.out;
    const CBitmap before = read_picture(snap), after = read_picture(png);
    qv::gui::test::expect_golden(before, "slider_editor_panel");
    EXPECT_NE(r.out.find("automate 0 0.800000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 1 peak 0.800000 last 0.800000 channel 2 peak 0.800000 last 0.800000"),
              std::string::npos)
        << r.out;
    // The knob and the readout below it show the new value; the title and
    // the rest of the panel stay.
    expect_changed_within(before, after, CRect(20, 30, 63, 77));
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, ASubPanelShowsTheContainerBesideItsKnobWhereItSitsAndADragIsHeard) {
    const std::string png = temp_path("subpanel_dragged.png"), snap = temp_path("subpanel_before.png");
    // The knob sits at the inner panel's corner, which the sub panel shows
    // at 30, 20: its centre, up 60 pixels.
    const std::string script =
        write_script("subpanel_drag.txt", "snapshot " + snap + "\ndrag 51 50 51 -10 6\nidle 3\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_SUBPANEL, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("automate 0 0.800000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 1 peak 0.800000 last 0.800000 channel 2 peak 0.000000 last 0.000000"),
              std::string::npos)
        << r.out;
    const CBitmap before = read_picture(snap), after = read_picture(png);
    expect_changed_within(before, after, CRect(30, 20, 110, 104));
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, APlainSlidersTrackBarThumbDraggedUpIsHeardAndRendered) {
    const std::string png = temp_path("track_dragged.png"), snap = temp_path("track_before.png");
    // The thumb at the foot of the track (the value 0), up 24 pixels.
    const std::string script =
        write_script("track_drag.txt", "snapshot " + snap + "\ndrag 14 60 14 36 4\nidle 3\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_SUBPANEL, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("automate 1 0.620000\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("channel 1 peak 0.500000 last 0.500000 channel 2 peak 0.620000 last 0.620000"),
              std::string::npos)
        << r.out;
    // The track bar and its readout (a little wider than the track bar)
    // change; the knob of the sub panel beside them stays.
    const CBitmap before = read_picture(snap), after = read_picture(png);
    expect_changed_within(before, after, CRect(0, 0, 40, 118));
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

// The sub panel (the whole editor) shows the container "Sound" 4 pixels
// in, its program strip on top: the arrows at 4..16 and 16..28 across,
// 10..22 down, the program's name beside them; the knob below.
TEST(QvhostEditor, ASubPanelsProgramArrowsStepItsContainersProgramsAndTheToneFollows) {
    const std::string png = temp_path("strip_back.png"), snap = temp_path("strip_low.png"),
                      mid = temp_path("strip_mid.png");
    const std::string next = "click 22 16\nidle 3\nrender 0.05\n", previous = "click 10 16\nidle 3\nrender 0.05\n";
    // Up to "High", back down, and once more at the first program.
    const std::string script = write_script("strip.txt", "render 0.05\nsnapshot " + snap + "\n" + next + "snapshot " +
                                                             mid + "\n" + next + previous + previous + previous);
    const run_result r = run_tool({"editor", QV_CORVALUNE_SUBPANEL_PROGRAMS, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("editor 240 x 130 in a window of 240 x 130"), std::string::npos) << r.out;
    EXPECT_EQ(left_peaks(r.out), (std::vector<double>{0.2, 0.5, 0.8, 0.5, 0.2, 0.2})) << r.out;
    // A program's values are refreshed on the panel, not automation.
    EXPECT_EQ(r.out.find("automate"), std::string::npos) << r.out;

    const CBitmap low = read_picture(snap), at_mid = read_picture(mid), back = read_picture(png);
    ASSERT_EQ(low.GetSize(), at_mid.GetSize());
    qv::gui::test::expect_golden(picture_part(at_mid, CRect(4, 4, 236, 23)), "subpanel_programs_strip");
    // The name and the knob with its readout show "Mid"; the arrows are
    // released again.
    expect_changed_within(low, at_mid, CRect(4, 4, 150, 116));
    const CRect arrows(4, 10, 28, 22);
    EXPECT_TRUE(changed_area(picture_part(low, arrows), picture_part(at_mid, arrows)).IsRectEmpty());
    EXPECT_TRUE(changed_area(low, back).IsRectEmpty()) << "back at the first program";
    for (const std::string& f : {png, snap, mid, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, MetersOnAToneShowTheirReadingsAndTheHostHearsThemMove) {
    // The parameters: the analyser, GenProg, the two consoles and the
    // sequencer (its face sits beside the editor's panel), then the meters
    // and the level out "LO", which the host may not automate.
    const run_result info = run_tool({"info", QV_CORVALUNE_METERS});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("parameters: 9\n    0  FA = \n    1  GP = \n    2  MMon = \n    3  Mon = \n    4  Seq = \n"
                            "    5  LED = 0.000\n    6  LO = 0.000\n    7  Peak = 0.000\n    8  Volts = 0.000\n"),
              std::string::npos)
        << info.out;
    {
        qvhost::host_context host;
        qvhost::plugin_instance p(QV_CORVALUNE_METERS, host);
        p.open();
        for (VstInt32 i = 5; i < 9; ++i) EXPECT_EQ(p.dispatch(effCanBeAutomated, i), 0) << i;
    }

    const std::string png = temp_path("meters.png"), snap = temp_path("meters_silent.png");
    const std::string script = write_script("meters.txt", "snapshot " + snap + "\nrender 0.5\nidle 5\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_METERS, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    // A dark LED, an empty bar and 0 V before any audio; then the tone of
    // 5 V peak lights the LED, fills nine of the bar's ten segments (90 on
    // the decibel scale), reads 3.53 V RMS (its average still ripples at
    // the tone's second harmonic), prints the monitor's lines and the
    // analyser's trace rises to its 1 kHz tick.
    qv::gui::test::expect_golden(read_picture(snap), "meter_panel_silent");
    qv::gui::test::expect_golden(read_picture(png), "meter_panel");
    for (const char* heard : {"automate 5 1.000000\n", "automate 7 0.900000\n", "automate 8 0.353000\n"})
        EXPECT_NE(r.out.find(heard), std::string::npos) << heard << r.out;
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

// The analyser's face at (16, 22) of its panel, below its title: a
// 1 kHz tone's trace, below the bottom edge before any audio, peaks at the
// 1 kHz tick of the logarithmic axis once half a second has played and an
// idle call has handed the panel the first analysis.
TEST(QvhostEditor, AnAnalysersTraceOfAToneRisesToPeakAtItsTick) {
    const std::string png = temp_path("analyser.png"), snap = temp_path("analyser_silent.png");
    const std::string script = write_script("analyser.txt", "snapshot " + snap + "\nrender 0.5\nidle 1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_ANALYSER, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    const CBitmap before = read_picture(snap), after = read_picture(png);
    qv::gui::test::expect_golden(before, "analyser_panel_silent");
    qv::gui::test::expect_golden(after, "analyser_panel");

    constexpr uint32_t trace = 0x00FF00, grid = 0x005000;
    const CRect face(16, 22, 16 + 128, 22 + 50);
    int top = face.bottom, left = face.right, right = face.left;
    for (int x = face.left; x < face.right; ++x)
        for (int y = face.top; y < face.bottom; ++y) {
            EXPECT_NE(before.GetPixel(x, y), trace) << x << ", " << y;
            if (after.GetPixel(x, y) != trace) continue;
            if (y < top) top = y, left = right = x;
            else if (y == top) left = std::min(left, x), right = std::max(right, x);
            break;
        }
    // The tick: log2(1000 / 10) x 128 / 11 + 0.5, truncated.
    const int tick = face.left + 77;
    EXPECT_EQ(after.GetPixel(tick, face.bottom - 1), grid);
    EXPECT_LE(left, tick);
    EXPECT_GE(right, tick);
    EXPECT_LE(right - left, 2) << "a narrow peak";
    EXPECT_LT(top, face.top + 10);
    for (const std::string& f : {png, snap, script}) std::filesystem::remove(f);
}

// The bridges' panel: "Gain"'s image knob (centre 32, 44), "Meter"'s and
// the slider "Knob".
TEST(QvhostEditor, TheBridgesKnobShowsTheProgramsValueAndTheTopFrameInProgram1) {
    const std::string half = temp_path("bridges_half.png"), full = temp_path("bridges_full.png"),
                      top = temp_path("bridges_top.png");
    run_result r = run_tool({"editor", QV_CORVALUNE_BRIDGES, "--png", half});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("editor 200 x 80 in a window of 200 x 80"), std::string::npos) << r.out;
    qv::gui::test::expect_golden(read_picture(half), "bridges_panel");
    r = run_tool({"editor", QV_CORVALUNE_BRIDGES, "--program", "1", "--png", full});
    ASSERT_EQ(r.code, 0) << r.err;
    // A knob dragged as far up as it goes shows the top frame.
    const std::string script = write_script("top.txt", "drag 32 44 32 -300 6\nidle 2\n");
    r = run_tool({"editor", QV_CORVALUNE_BRIDGES, "--script", script, "--png", top});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("automate 0 1.000000"), std::string::npos) << r.out;
    const CBitmap at_half = read_picture(half), at_full = read_picture(full), at_top = read_picture(top);
    ASSERT_EQ(at_full.GetSize(), at_top.GetSize());
    expect_changed_within(at_half, at_full, CRect(16, 28, 48, 60));
    EXPECT_TRUE(changed_area(at_full, at_top).IsRectEmpty());
    for (const std::string& f : {half, full, top, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, TheBridgesKnobDraggedTo0point2PlaysTwoTenthsOfTheTonesPeak) {
    // Down 60 pixels from the middle: 0.5 - 60 x 0.005.
    const std::string png = temp_path("bridges_gain.png");
    const std::string script =
        write_script("gain.txt", "render 0.1\ndrag 32 44 32 104 6\nidle 2\nrender 0.1\nrender 0.1\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_BRIDGES, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("automate 0 0.2"), std::string::npos) << r.out;
    const std::vector<double> peaks = left_peaks(r.out);
    ASSERT_EQ(peaks.size(), 3u) << r.out;
    const double tone_peak = peaks[0] / 0.5; // "Half" plays half of it
    EXPECT_NEAR(tone_peak, 0.5, 0.01);
    EXPECT_NEAR(peaks[2], 0.2 * tone_peak, 1e-4) << r.out;
    for (const std::string& f : {png, script}) std::filesystem::remove(f);
}

// "Control Plugs" hands what it watches to what its plugs are wired to: a
// fixed 5 V, averaged as it arrives, reaches "Level" (0 to 1) and a text
// entry's "7.5" reaches "Read" (0 to 10) through "Text To Float"; the host
// hears both as automation once the panel's idle calls take them.
TEST(QvhostEditor, WatchedPlugsHandTheirSignalAndTextToWhatTheyAreWiredTo) {
    const std::string png = temp_path("watched.png");
    const std::string script = write_script("watched.txt", "idle 2\nplay 0.3\nidle 3\nplay 0.3\nidle 3\n");
    const run_result r = run_tool({"editor", QV_CORVALUNE_WATCHED, "--script", script, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<int, std::vector<double>> automated;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        int index = -1;
        double value = 0;
        if (words >> word && word == "automate" && words >> index >> value) automated[index].push_back(value);
    }
    ASSERT_EQ(automated[1].size(), 1u) << r.out;
    EXPECT_DOUBLE_EQ(automated[1][0], 0.75) << "7.5 of 0 to 10";
    ASSERT_FALSE(automated[0].empty()) << r.out;
    EXPECT_GT(automated[0].back(), 0.45) << "the average of 5 V nearly settled";
    EXPECT_LE(automated[0].back(), 0.5);
    EXPECT_NE(r.out.find("play 0.3 s: channel 1 peak 0.4999"), std::string::npos) << "the tone plays on";
    for (const std::string& f : {png, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, KeysTypedAfterAClickOnTheKeyboardSendTheirNotesOnceEachAndEndThemAtKeyUp) {
    const std::string png = temp_path("keys.png");
    // The first play starts the engine; the click plays the keyboard's
    // lowest key (36); then three keys with no click between them.
    const std::string script = write_script("keys.txt", "play 0.02\nclick 12 40\nkey Q\nkey Z\nkey 2\nplay 0.02\n");
    const run_result r =
        run_tool({"editor", QV_CORVALUNE_KEYBOARD, "--script", script, "--png", png, "--midi-list", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    // "FRAME SECONDS STATUS DATA1 DATA2" lines, in hex.
    std::vector<std::string> notes;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string frame, seconds, status, key, velocity;
        if (!(words >> frame >> seconds >> status >> key >> velocity) || frame[0] == '#') continue;
        const int note = std::stoi(key, nullptr, 16);
        const bool on = status[0] == '9' && std::stoi(velocity, nullptr, 16) > 0;
        if (status[0] == '8' || status[0] == '9') notes.push_back((on ? "on " : "off ") + std::to_string(note));
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"on 36", "off 36", "on 60", "off 60", "on 48", "off 48", "on 61",
                                               "off 61"}))
        << r.out;
    for (const std::string& f : {png, script}) std::filesystem::remove(f);
}

TEST(QvhostEditor, MistakesAndEffectsWithoutAnEditorGetTheirExitCodes) {
    const std::string png = temp_path("never.png");
    struct {
        const char* what;
        std::string script;
        command_args extra;
        int code;
        const char* says;
    } cases[] = {
        {"an unknown step", "idle 2\nhover 3 4\n", {}, 2, "drag.txt:2: unknown step 'hover'"},
        {"a point that is no number", "click 3 four\n", {}, 2, "drag.txt:1: 'four' is not a number"},
        {"an unknown key", "key Hyper\n", {}, 2, "drag.txt:1: no key 'Hyper'"},
        {"words after a step", "idle 1 2\n", {}, 2, "drag.txt:1: '2' after the step"},
        {"a play of no length", "play 0\n", {}, 2, "drag.txt:1: play takes more than 0"},
        {"a bad size", "", {"--size", "20x"}, 2, "--size takes WIDTHxHEIGHT"},
        {"no picture", "", {"--png"}, 2, "needs a value"},
        {"a font file that is not there", "", {"--fonts", "no/such/fonts.conf"}, 2, "'no/such/fonts.conf' is none"},
    };
    for (auto& c : cases) {
        const std::string script = write_script("drag.txt", c.script);
        command_args args = {"editor", QV_CORVALUNE_EDITOR, "--script", script};
        if (c.extra.empty() || c.extra[0] != "--png") args.insert(args.end(), {"--png", png});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const run_result r = run_tool(args);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        std::filesystem::remove(script);
    }
    const run_result none = run_tool({"editor", QV_TEST_SYNTH, "--png", png});
    EXPECT_EQ(none.code, 6);
    EXPECT_NE(none.err.find("the effect has no editor"), std::string::npos) << none.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}
