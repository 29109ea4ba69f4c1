// Debian's plug-ins restored from patches as nested plug-ins: one with
// plain parameter values, one whose state is a chunk.
#include "tests/hosting/ctl_vst_plugin_fixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The float's bytes are copied into an integer, so an equal result means the same bit pattern.
// Comparing the floats themselves would let 0.0 match -0.0 and would never let a NaN match itself.
uint32_t bits_of(float x) {
    uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

std::string library_check(const char* path) {
    return std::string(path) + " (see PACKAGES in scripts/common.sh)";
}

} // namespace

TEST(CtlVstPluginPeers, PingPongPansStoredValuesReadBackBitForBit) {
    const char* library = "/usr/lib/vst/PingPongPan-vst.so";
    ASSERT_TRUE(std::filesystem::exists(library)) << library_check(library);
    vst_document_rig rig;
    auto fresh = rig.made(library);
    ASSERT_TRUE(fresh->IsPluginLoaded());
    ASSERT_FALSE(fresh->ProgramsAreChunks());
    const int params = fresh->GetWrapper().GetNumParams();
    ASSERT_EQ(params, 2);
    // Both values are sums of powers of two, 5/16 and 111/128, so the decimal text below parses to
    // exactly these floats and no rounding can explain a difference in bits. The array has two
    // entries, which is why the parameter count is asserted first.
    const float stored[2] = {0.3125f, 0.8671875f};
    std::string programs;
    // Each program gets the same pair, so the result does not depend on which one ends up current.
    // A plug-in reporting no programs still gets one entry.
    for (int p = 0; p < std::max(1, fresh->GetProgramCount()); ++p)
        programs += std::string(p ? ", " : "") + "{\"name\": \"Stored\", \"values\": [0.3125, 0.8671875]}";
    auto m = rig.read("\"library\": \"PingPongPan-vst.so\", \"plugin_id\": " + std::to_string(fresh->GetUniqueId()) +
                          ", \"programs\": [" + programs + "]",
                      110000);
    ASSERT_TRUE(m->IsPluginLoaded());
    for (int i = 0; i < params; ++i) EXPECT_EQ(bits_of(m->GetParameter(i)), bits_of(stored[i])) << i;
}

TEST(CtlVstPluginPeers, DragonflyRoomReverbsChunkRestores) {
    const char* library = "/usr/lib/lxvst/DragonflyRoomReverb-vst.so";
    ASSERT_TRUE(std::filesystem::exists(library)) << library_check(library);
    vst_document_rig rig;
    auto made = rig.made(library);
    ASSERT_TRUE(made->IsPluginLoaded());
    ASSERT_TRUE(made->ProgramsAreChunks());
    const int params = made->GetWrapper().GetNumParams();
    EXPECT_EQ(params, 17);
    const float fresh_value = made->GetParameter(1);
    // The new value lies across the middle from the old one, so they differ by at least 0.375: a
    // fresh 0.6 becomes 0.125, a fresh 0.5 becomes 0.875.
    made->SetParameter(1, fresh_value > 0.5f ? 0.125f : 0.875f);
    const float changed = made->GetParameter(1);
    ASSERT_NE(changed, fresh_value);
    const uint8_t* data = nullptr;
    const size_t size = made->GetChunk(&data, false);
    ASSERT_GT(size, 0u);
    // GetChunk hands out only a pointer, so the bytes are copied before further calls on the
    // plug-in.
    const std::vector<uint8_t> chunk(data, data + size);
    std::string programs;
    // The entries carry names and no values, which leaves the chunk as the only source of the
    // changed parameter.
    for (int p = 0; p < std::max(1, made->GetProgramCount()); ++p)
        programs += std::string(p ? ", " : "") + "{\"name\": \"" + made->GetProgramNameAt(p).c_str() + "\"}";
    auto m = rig.read("\"library\": \"DragonflyRoomReverb-vst.so\", \"chunk_flag\": 1, \"param_count\": " +
                          std::to_string(params) + ", \"programs\": [" + programs + "], \"bank_chunk\": \"" +
                          hex_of(chunk.data(), chunk.size()) + "\"",
                      110000);
    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_FLOAT_EQ(m->GetParameter(1), changed) << "the chunk's value, not the fresh one";
}
