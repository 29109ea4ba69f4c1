// qvhost compare: two renders alike, within a tolerance, beyond it, of
// another shape, or with samples that are no numbers.

#include "tools/qvhost/commands.h"
#include "tools/qvhost/wav_file.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <unistd.h>

using namespace qvhost;
namespace fs = std::filesystem;

namespace {

// Runs the compare command on pairs of WAV files and checks its exit code and the wording of its
// report. compare_ramp builds buffers with known samples, the tests alter single samples, and
// write_wav stores them as 32-bit floats so that tiny differences survive the trip through the
// file. compare_scratch owns a directory named after the process and removes it with all its
// contents on destruction, so two of them alive at once in one process would share it and the
// first to go would delete the other's files.
struct compare_scratch {
    fs::path dir = fs::temp_directory_path() / ("qvhost_compare_" + std::to_string(getpid()));
    compare_scratch() { fs::create_directories(dir); }
    ~compare_scratch() { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

// Each channel gets the same ramp from -0.5 to just under 0.5: of 1000 frames, frame 10 holds
// -0.49 and frame 700 holds 0.2.
audio_buffer compare_ramp(size_t frames, size_t channels) {
    audio_buffer a;
    for (size_t c = 0; c < channels; ++c) {
        std::vector<float> s(frames);
        for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i) / static_cast<float>(frames) - 0.5f;
        a.channels.push_back(std::move(s));
    }
    return a;
}

} // namespace

TEST(QvhostCompare, SaysWhereAndHowMuchTwoRendersDifferAndFailsBeyondTheTolerance) {
    compare_scratch s;
    const audio_buffer base = compare_ramp(1000, 2);
    write_wav(s.file("base.wav"), base, wav_format::float32);
    struct kase {
        const char* what;
        audio_buffer other;
        std::vector<std::string> options;
        int code;
        std::vector<std::string> said;
    };
    audio_buffer nudged = base, far = base, nan = base, nans = base, shorter = compare_ramp(999, 2), mono = compare_ramp(1000, 1);
    // Above zero but under the 1e-5 tolerance. Channel index 1 is reported as channel 2, while
    // frames count from 0.
    nudged.channels[1][700] += 4e-6f;
    // 20 x log10(0.01) = -40, the level the report must show.
    far.channels[0][10] += 0.01f;
    // A NaN compares false with any number, so even a tolerance of 1 must not let it through.
    nan.channels[0][3] = std::numeric_limits<float>::quiet_NaN();
    nans.channels[0][3] = std::numeric_limits<float>::quiet_NaN();
    const kase cases[] = {
        {"alike", base, {}, 0, {"difference: peak 0, RMS 0", "no sample differs", "within the tolerance 0"}},
        {"within", nudged, {"--tolerance", "1e-5"}, 0, {"first differing frame: 700 (channel 2)", "within"}},
        {"beyond", far, {"--tolerance", "1e-5"}, 1, {"(-40.0 dBFS)", "first differing frame: 10 (channel 1)", "above"}},
        {"a NaN", nan, {"--tolerance", "1"}, 1, {"first differing frame: 3 (channel 1)", "above"}},
        {"shorter", shorter, {"--tolerance", "1"}, 1, {"999 frames", "differ in rate, channels or length"}},
        {"mono", mono, {"--tolerance", "1"}, 1, {"1 channels", "differ in rate, channels or length"}},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwritten in each round, while base.wav stays the fixed side of the comparison.
        write_wav(s.file("other.wav"), c.other, wav_format::float32);
        std::vector<std::string> args{"compare", s.file("base.wav"), s.file("other.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::ostringstream out, err;
        EXPECT_EQ(run_qvhost(args, out, err), c.code) << err.str();
        for (const std::string& text : c.said) EXPECT_NE(out.str().find(text), std::string::npos) << out.str();
    }
    // Two NaNs in the same place are the same render.
    write_wav(s.file("nan.wav"), nan, wav_format::float32);
    write_wav(s.file("nans.wav"), nans, wav_format::float32);
    std::ostringstream out, err;
    // No tolerance is given, so the pair has to pass at the default of 0.
    EXPECT_EQ(run_qvhost({"compare", s.file("nan.wav"), s.file("nans.wav")}, out, err), 0) << out.str();
}

TEST(QvhostCompare, RefusesABadCommandLineOrAMissingFile) {
    compare_scratch s;
    write_wav(s.file("a.wav"), compare_ramp(10, 1), wav_format::float32);
    // The files named here exist, so a refusal can only come from the arguments.
    const std::vector<std::vector<std::string>> lines = {
        {"compare", s.file("a.wav")},
        {"compare", s.file("a.wav"), s.file("a.wav"), "--tolerance", "-1"},
        {"compare", s.file("a.wav"), s.file("a.wav"), "--loudness"},
    };
    for (const auto& line : lines) {
        std::ostringstream out, err;
        EXPECT_EQ(run_qvhost(line, out, err), 2) << line.back();
    }
    std::ostringstream out, err;
    // A missing file shares exit code 1 with renders that differ; only the message on the error
    // stream tells the two apart.
    EXPECT_EQ(run_qvhost({"compare", s.file("a.wav"), s.file("missing.wav")}, out, err), 1);
    EXPECT_NE(err.str().find("missing.wav"), std::string::npos) << err.str();
}
