// The drum sequencer test plug-in through the real entry point: its panel
// on the headless display, its default groove sent to the host and heard
// from its kick voice at 120 beats a minute. The validator's runs on it
// are ctest tests of their own (tests/CMakeLists.txt).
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
