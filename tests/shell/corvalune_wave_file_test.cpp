// WAV files through the plug-in's entry point: a "Wave Player" plays a file
// embedded in the patch into the outputs while a "Wave Recorder" writes the
// same signal into the library's folder, rendered by the host tool.
#include "tests/modules/files/wave_fixture.h"
#include "tests/shell/patch_library_fixture.h"

#include "framework/number_text.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/midi_sequence.h"
#include "tools/qvhost/plugin_instance.h"
#include "tools/qvhost/renderer.h"
#include "framework/vst2/vst2_abi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string hex(const std::vector<uint8_t>& b) {
    std::string s;
    for (uint8_t v : b) s += qv::format_c("%02x", v);
    return s;
}

std::string wave_patch(const std::vector<uint8_t>& file) {
    return R"x({"document": {"unique_id": "QvWf", "embedded_files": [{"class": "imbedded_file", "name": "ramp.wav", "data": ")x" +
           hex(file) + R"x("}]}, "patch": {"modules": [{"id": "top", "type": "Container", "title": "Wave",
      "modules": [{"id": "player", "type": "Wave Player", "title": "Player", "values": {"File Name": "ramp"}},
                  {"id": "recorder", "type": "Wave Recorder", "title": "Recorder",
                   "values": {"File Name": "take", "Time Limit": "100"}}],
      "wires": [{"from": ["player", "Left Out"], "to": ["io", "Out Left"]},
                {"from": ["player", "Right Out"], "to": ["io", "Out Right"]},
                {"from": ["player", "Left Out"], "to": ["recorder", "Left (Mono)"]},
                {"from": ["player", "Right Out"], "to": ["recorder", "Right"]}]}]}})x";
}

int16_t le16s(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(b[at] | b[at + 1] << 8);
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(CorvaluneWaveFile, ThePlugInPlaysItsEmbeddedFileAndRecordsWhatItPlays) {
    // Frame n of the left channel holds n, the right -n: the output says
    // which frame played, on which side.
    const int frames = 30000;
    std::vector<int16_t> samples;
    for (int n = 0; n < frames; ++n) samples.insert(samples.end(), {static_cast<int16_t>(n), static_cast<int16_t>(-n)});
    patch_library lib("Wave", wave_patch(wave_bytes(make_wave(1, 2, 16, pcm16(samples)))));
    std::filesystem::create_directories(lib.folder.path / "Wave");

    qvhost::audio_buffer out;
    {
        qvhost::host_context host;
        host.process_level = kVstProcessLevelOffline; // as `qvhost render` answers
        qvhost::plugin_instance p(lib.path, host);
        qvhost::render_options o;
        o.seconds = 0.5;
        out = qvhost::render(p, qvhost::sequence_from_notes({}), o);
    }
    ASSERT_EQ(out.channels.size(), 2u);
    const size_t n = out.frames();
    ASSERT_EQ(n, 22050u);
    for (size_t t = 0; t + 1 < n; t += 331) {
        SCOPED_TRACE(t);
        // At half level (full scale is 5 V); the kernel reads a frame ahead.
        EXPECT_NEAR(out.channels[0][t], (t + 1) / 65536.0, 1e-6);
        EXPECT_NEAR(out.channels[1][t], -(t + 1.0) / 65536.0, 1e-6);
    }

    // Closing the engine completed the recording: a stereo 16-bit file of
    // every frame rendered, each sample what the outputs had.
    std::ifstream in(lib.folder.file("Wave/take.wav"), std::ios::binary);
    const std::vector<uint8_t> take{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(take.size(), 44u);
    EXPECT_EQ(std::memcmp(take.data(), "RIFF", 4), 0);
    EXPECT_EQ(le16s(take, 22), 2);
    EXPECT_EQ(le32(take, 24), 44100u);
    EXPECT_EQ(le16s(take, 34), 16);
    ASSERT_EQ(le32(take, 40), n * 4);
    ASSERT_EQ(take.size(), 44 + n * 4);
    for (size_t t = 0; t < n; t += 97) {
        SCOPED_TRACE(t);
        EXPECT_EQ(le16s(take, 44 + 4 * t), std::lround(out.channels[0][t] * 32768));
        EXPECT_EQ(le16s(take, 46 + 4 * t), std::lround(out.channels[1][t] * 32768));
    }
}
