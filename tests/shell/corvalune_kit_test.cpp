// The drum kit test plug-in (tests/plugins/corvalune/kit_patch.json) played
// by the host tool from a MIDI file: kicks and hi-hats sound on voices of
// their own, controller 7 moves the master level through the MIDI
// automator, and a program change makes the automator send every control.
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/midi_capture.h"
#include "tools/qvhost/state_steps.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace qvhost;

namespace {

constexpr double rate = 44100.0;

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("qv_kit_" + std::to_string(getpid()) + "_" + name))
        .string();
}

host_context::midi_out_record at(double seconds, uint8_t status, uint8_t d1, uint8_t d2) {
    return {static_cast<int64_t>(seconds * rate), {status, d1, d2}};
}

double peak_between(const audio_buffer& a, double from, double to) {
    const auto f = static_cast<int64_t>(from * rate), t = static_cast<int64_t>(to * rate);
    return peak_level(std::span<const float>(a.channels[0]).subspan(f, t - f));
}

} // namespace

TEST(CorvaluneKit, AMidiFilePlaysTheKitAndMovesTheLevelThroughTheAutomator) {
    const std::string mid = temp_path("kit.mid"), wav = temp_path("kit.wav"), listing = temp_path("kit.txt");
    // Kick, hi-hat (open), then the level to 0 and another kick, then a
    // program change (channel 1) and the level back up with a hi-hat.
    write_file_bytes(
        mid, encode_midi_capture({at(0.10, 0x99, 36, 100), at(0.12, 0x89, 36, 64), at(0.30, 0x99, 46, 100),
                                  at(0.32, 0x89, 46, 64), at(0.50, 0xB0, 7, 0), at(0.60, 0x99, 36, 100),
                                  at(0.62, 0x89, 36, 64), at(0.80, 0xC0, 1, 0), at(0.90, 0xB0, 7, 127),
                                  at(1.00, 0x99, 42, 100), at(1.02, 0x89, 42, 64)},
                                 rate));
    std::ostringstream out, err;
    ASSERT_EQ(run_qvhost({"render", QV_CORVALUNE_KIT, "-o", wav, "-q", "-s", "1.3", "-m", mid, "--midi-list",
                          listing},
                         out, err),
              0)
        << err.str();
    const audio_buffer a = read_wav(wav);
    EXPECT_LT(peak_between(a, 0.0, 0.099), 1e-6);
    EXPECT_GT(peak_between(a, 0.10, 0.20), 0.1) << "kick";
    EXPECT_GT(peak_between(a, 0.30, 0.40), 0.1) << "hi-hat";
    EXPECT_LT(peak_between(a, 0.60, 0.75), 1e-6) << "the level at 0";
    EXPECT_GT(peak_between(a, 1.00, 1.10), 0.1) << "the level back";
    EXPECT_EQ(a.channels[1], a.channels[0]);

    // What the automator sent: every control (the level, controller 7 and
    // its LSB) once after it opened and once after the program change,
    // which gave the level program 1's value (10 V) again.
    const std::vector<uint8_t> bytes = read_file_bytes(listing);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::vector<std::string> sent;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        long frame = 0;
        std::string seconds, status, d1, d2;
        fields >> frame >> seconds >> status >> d1 >> d2;
        sent.push_back((frame < rate * 0.8   ? "open "
                        : frame < rate * 0.9 ? "program "
                                             : "late ") +
                       status + " " + d1 + " " + d2);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"open b0 07 7f", "open b0 27 00", "program b0 07 7f",
                                              "program b0 27 00"}));
    for (const std::string& f : {mid, wav, listing}) std::filesystem::remove(f);
}
