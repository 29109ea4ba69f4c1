// The drum sequencer test plug-in through the real entry point: its panel
// on the headless display, its default groove sent to the host and heard
// from its kick voice at 120 beats a minute, and edits on its panel made
// while it plays. The validator's runs on it are ctest tests of their own
// (tests/CMakeLists.txt).
#include "tests/framework/gui/gui_fixture.h"

#include "tools/qvhost/commands.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace qvhost;

namespace {

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_drums_" + std::to_string(getpid()) + "_" + name)).string();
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

// The frames of the listing's note-ons of that note.
std::vector<long> note_on_frames(const std::string& listing, int note) {
    std::vector<long> frames;
    std::istringstream in(listing);
    std::string line;
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, "90 %02x", note);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.find(wanted) == std::string::npos) continue;
        frames.push_back(std::stol(line));
    }
    return frames;
}

// The left channel of a 32-bit float WAV file as qvhost writes it.
std::vector<float> left_channel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    for (size_t i = 12; i + 8 <= bytes.size();) {
        uint32_t n = 0;
        std::memcpy(&n, &bytes[i + 4], 4);
        if (std::memcmp(&bytes[i], "data", 4) == 0) {
            for (size_t at = i + 8; at + 8 <= i + 8 + n && at + 8 <= bytes.size(); at += 8) {
                float v = 0;
                std::memcpy(&v, &bytes[at], 4);
                left.push_back(v);
            }
            break;
        }
        i += 8 + n + (n & 1);
    }
    return left;
}

// The editor, scripted, with the MIDI it sent listed on standard output.
run_result run_editor_script(const std::string& name, const std::string& steps) {
    const std::string script = temp_path(name + ".txt"), png = temp_path(name + ".png");
    std::ofstream(script) << steps;
    run_result r = run_tool({"editor", QV_CORVALUNE_DRUM_SEQUENCER, "--script", script, "--png", png,
                             "--midi-list", "-"});
    for (const std::string& f : {script, png}) std::filesystem::remove(f);
    return r;
}

float peak(const std::vector<float>& s, double from, double to) {
    float p = 0;
    for (size_t i = static_cast<size_t>(from * 44100); i < static_cast<size_t>(to * 44100) && i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

} // namespace

TEST(QvhostDrumSequencer, ThePanelMatchesItsGoldenPicture) {
    const std::string png = temp_path("panel.png");
    const run_result r = run_tool({"editor", QV_CORVALUNE_DRUM_SEQUENCER, "--png", png});
    ASSERT_EQ(r.code, 0) << r.err;
    qv::gui::test::expect_golden(qv::gui::test::read_picture(png), "drum_sequencer_plugin");
    std::filesystem::remove(png);
}

TEST(QvhostDrumSequencer, KicksAtEachHalfSecondOfTheTwoSecondBarAreSentAndHeard) {
    const std::string wav = temp_path("drums.wav");
    const run_result r = run_tool({"render", QV_CORVALUNE_DRUM_SEQUENCER, "-o", wav, "-s", "4.2", "-q",
                                   "--midi-list", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(note_on_frames(r.out, 35),
              (std::vector<long>{0, 22050, 44100, 66150, 88200, 110250, 132300, 154350, 176400}))
        << r.out;
    EXPECT_EQ(note_on_frames(r.out, 46).front(), 11025) << "the hi-hat on step 2";
    const std::vector<float> left = left_channel(wav);
    for (double kick : {0.0, 0.5, 1.0, 1.5, 2.0, 2.5}) {
        EXPECT_GT(peak(left, kick, kick + 0.05), 0.1f) << kick;
        EXPECT_EQ(peak(left, kick + 0.2, kick + 0.45), 0.0f) << "silent between the kicks: " << kick;
    }
    std::filesystem::remove(wav);
}

// The panel as the plug-in draws it: the 16 step buttons of the selected row
// (BD) 12 pixels apart from x = 5 at y = 129, the "BPM" box at (60, 35).
TEST(QvhostDrumSequencer, AStepClickedDuringBarOnePlaysFromBarTwo) {
    const run_result r = run_editor_script("step", "play 1\nclick 35 129\nidle 2\nplay 3.5\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(note_on_frames(r.out, 35),
              (std::vector<long>{0, 22050, 44100, 66150, 88200, 99225, 110250, 132300, 154350, 176400, 187425}))
        << "no kick at 0.25 s in bar 1, one at 0.25 s of each later bar: " << r.out;
}

TEST(QvhostDrumSequencer, SixtyTypedIntoBpmDoublesTheStepSpacingFromTheNextTick) {
    const run_result r = run_editor_script(
        "tempo", "play 1.1\nclick 60 35\nkey End\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                 "key Backspace\nchar 60\nkey Return\nidle 2\nplay 4.9\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // Typed at 1.1 s, in the fifth tick after step 8 (1.0 s): the tick due at
    // frame 48693.75 still comes, and every tick after it is 1837.5 frames
    // long instead of 918.75.
    EXPECT_EQ(note_on_frames(r.out, 35), (std::vector<long>{0, 22050, 44100, 83606, 127706, 171806, 215906, 260006}))
        << r.out;
    EXPECT_EQ(note_on_frames(r.out, 46), (std::vector<long>{11025, 33075, 61556, 105656, 149756, 193856, 237956}))
        << "the hi-hat, two steps after each kick: " << r.out;
}
