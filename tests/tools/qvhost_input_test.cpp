// An effect's inputs fed from an audio file: the formats read, the render
// through a real effect, the refusals, and the warning after a silent render.

#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/sound_file.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sndfile.h>
#include <sstream>
#include <unistd.h>

using namespace qvhost;
namespace fs = std::filesystem;

namespace {

// Working folder for one test: the constructor creates it and the destructor removes it with
// everything inside, so a test that returns early from a failed ASSERT still cleans up. The name
// holds the process id, so test processes running side by side don't meet. Two objects alive at
// once in one process would share the folder, and the first to go would delete it under the other.
struct scratch {
    fs::path dir = fs::temp_directory_path() / ("qvhost_input_" + std::to_string(getpid()));
    scratch() { fs::create_directories(dir); }
    ~scratch() { fs::remove_all(dir); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

// Channel c a sine of hz[c] at half scale.
audio_buffer sines(double rate, double seconds, std::vector<double> hz) {
    audio_buffer a;
    a.sample_rate = rate;
    for (double f : hz) {
        // The product is cut to whole frames: 48000 Hz for 0.1 s gives 4800 samples a channel. All
        // channels get the same length, which the interleaving in write_with_libsndfile relies on.
        std::vector<float> c(static_cast<size_t>(rate * seconds));
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate));
        a.channels.push_back(std::move(c));
    }
    return a;
}

// Written by libsndfile in the format given (SF_FORMAT_*).
void write_with_libsndfile(const std::string& path, const audio_buffer& a, int format) {
    // For writing, libsndfile takes the rate, channel count and format from this structure, so all
    // three must be set before sf_open.
    SF_INFO info{};
    info.samplerate = static_cast<int>(a.sample_rate);
    info.channels = static_cast<int>(a.channels.size());
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this helper; the calling test goes on and then fails when it
    // reads the file. ASSERT_* also needs a function that returns void.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> interleaved;
    // libsndfile expects frame by frame order: sample 0 of each channel, then sample 1 of each.
    // sf_writef_float counts frames and not single samples, hence a.frames() and not the vector's
    // size.
    for (size_t i = 0; i < a.frames(); ++i)
        for (const auto& c : a.channels) interleaved.push_back(c[i]);
    EXPECT_EQ(sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(a.frames())),
              static_cast<sf_count_t>(a.frames()));
    // Closing completes the header and flushes the data, so it has to happen before anyone reads
    // the file back.
    sf_close(f);
}

struct run_result {
    int code;
    std::string out, err;
};

// Runs the tool's command line inside the test process, so the return value is the exit code and
// the two text streams can be checked separately.
run_result run(const command_args& args) {
    std::ostringstream out, err;
    const int code = run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(QvhostInput, ReadsTheFormatsMusiciansHave) {
    scratch s;
    const audio_buffer a = sines(48000, 0.1, {440, 1000});
    // Each tolerance is a little more than one step of the format. Eight bits have steps of 1/128
    // = 0.0078, under 0.01; sixteen bits 1/32768 = 0.0000305, under 1/30000 = 0.0000333. Float
    // files must come back bit for bit, so their tolerance is 0.
    const struct {
        const char* name;
        int format;
        double tolerance;
    } rows[] = {
        {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1.0 / 100},
        {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 30000},
        {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1e-6},
        {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1e-6},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
        {"s16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1.0 / 30000},
        {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0 / 30000},
        {"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1e-6},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        write_with_libsndfile(s.file(r.name), a, r.format);
        const audio_buffer back = read_sound_file(s.file(r.name));
        EXPECT_EQ(back.sample_rate, 48000);
        ASSERT_EQ(back.channels.size(), 2u);
        ASSERT_EQ(back.frames(), a.frames());
        // One number for the largest error over both channels, so a broken format gives one
        // failure and not thousands.
        double worst = 0;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < a.frames(); ++i)
                worst = std::max(worst, std::fabs(double(back.channels[c][i]) - a.channels[c][i]));
        EXPECT_LE(worst, r.tolerance);
    }
    // Bytes that match no known format must throw host_error and not yield an empty buffer.
    EXPECT_THROW(decode_sound_file({'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'}), host_error);
}

// The example effect (a low-pass filter per channel) fed a FLAC file: the
// left channel's 200 Hz passes, the right channel's 10 kHz does not.
TEST(QvhostInput, EffectLowPassesAFile) {
    scratch s;
    const std::string flac = s.file("in.flac"), wav = s.file("out.wav");
    // Written at 44100 Hz because the render below gets no rate option, and the input's rate has
    // to equal the render's.
    write_with_libsndfile(flac, sines(44100, 1.0, {200, 10000}), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const run_result r = run({"render", QV_CORVALUNE_EFFECT, "--input", flac, "-o", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2 channels into 2 inputs"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rendered 1.000 s"), std::string::npos) << r.out; // the input's length
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    const audio_buffer out = read_wav(wav);
    ASSERT_EQ(out.channels.size(), 2u);
    // A sine with peak 0.5 has an RMS of 0.5/√2 = 0.354, so the ratios below are the filter's gain
    // at each frequency. Only the second half second is measured, which leaves the filter's start
    // out. The limit 0.05 is about -26 dB.
    const double in_rms = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(rms_level(channel_span(out, 0, 0.5, 0.5)) / in_rms, 1.0, 0.1);
    EXPECT_LT(rms_level(channel_span(out, 1, 0.5, 0.5)) / in_rms, 0.05);
}

TEST(QvhostInput, RefusalsAndTheSilenceWarning) {
    scratch s;
    const std::string at48 = s.file("48k.wav"), junk = s.file("junk.wav"), wav = s.file("out.wav");
    write_with_libsndfile(at48, sines(48000, 0.2, {200}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool opens it. It begins like a WAV file but has no usable header.
    std::ofstream(junk) << "RIFF but nothing else";
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } rows[] = {
        {{"render", QV_CORVALUNE_EFFECT, "-i", at48, "-o", wav}, 1, "the input is at 48000 Hz, the render at 44100 Hz"},
        {{"render", QV_CORVALUNE_EFFECT, "-i", junk, "-o", wav}, 1, "cannot read the audio file"},
        {{"render", QV_SINE_PLUGIN, "-i", at48, "-r", "48000", "-o", wav}, 1, "no audio inputs"},
        // Notes into an effect give silence: the render says so.
        {{"render", QV_CORVALUNE_EFFECT, "-n", "60:0:0.5", "-s", "1", "-o", wav}, 0,
         "warning: the render is silent although 1 note was played"},
        {{"render", QV_CORVALUNE_EFFECT, "-i", at48, "-r", "48000", "-o", wav}, 0, ""},
    };
    for (const auto& row : rows) {
        const run_result r = run(row.args);
        EXPECT_EQ(r.code, row.code) << row.args[3] << ": " << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    }
}
