// A patch that embeds another of this system's plug-ins (the per-program
// level patch, whose programs are a chunk) and plays it as a "VST Plugin":
// read in this process its chunk comes back byte for byte; played from a
// patch file beside the player, it writes the library into its module
// folder, loads it and renders at the level of the stored program, once
// the file is trusted.
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/shell/shell_command_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The level plug-in's stored record: its programs' names, its bank chunk,
// program `current` chosen.
struct level_record {
    std::string fields;
    std::vector<uint8_t> chunk;
};

level_record level_plugin_record(vst_document_rig& rig, int current) {
    auto m = rig.made(QV_CORVALUNE_LEVELS);
    const uint8_t* data = nullptr;
    const size_t size = m->GetChunk(&data, false);
    level_record r{{}, {data, data + size}};
    std::string programs;
    for (int p = 0; p < m->GetProgramCount(); ++p)
        programs += std::string(p ? ", " : "") + "{\"name\": \"" + m->GetProgramNameAt(p).c_str() + "\"}";
    r.fields = "\"library\": \"qv_corvalune_levels.so\", \"plugin_id\": " + std::to_string(m->GetUniqueId()) +
               ", \"chunk_flag\": 1, \"param_count\": " + std::to_string(m->GetWrapper().GetNumParams()) +
               ", \"current\": " + std::to_string(current) + ", \"programs\": [" + programs +
               "], \"bank_chunk\": \"" + hex_of(r.chunk.data(), r.chunk.size()) + "\"";
    return r;
}

} // namespace

TEST(CtlVstPluginNested, TheLevelPluginsChunkReadsBackByteForByte) {
    vst_document_rig rig;
    const level_record r = level_plugin_record(rig, 1);
    ASSERT_FALSE(r.chunk.empty());
    auto m = rig.read(r.fields, 110000);
    ASSERT_TRUE(m->IsPluginLoaded());
    EXPECT_EQ(m->GetCurrentProgram(), 1);
    const uint8_t* data = nullptr;
    const size_t size = m->GetChunk(&data, false);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), r.chunk);
}

TEST(CtlVstPluginNested, APatchFileEmbeddingThePluginPlaysItAtTheStoredProgramsLevelOnceTrusted) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer build of the level plug-in is over 100 MB: the patch files
    // carrying it as text take longer than the test's limit. The load and
    // chunk checks above run in every build.
    GTEST_SKIP() << "the embedded library is too large in a sanitizer build";
#endif
    scratch_folder folder;
    const std::string env = "XDG_CONFIG_HOME=" + shell_quoted(folder.file("config")) +
                            " HOME=" + shell_quoted(folder.path.string()) + " ";
    const std::string player = folder.file("Player.so");
    fs::copy_file(QV_PLAYER, player);
    std::vector<uint8_t> library;
    {
        const std::string bytes = read_file(QV_CORVALUNE_LEVELS);
        library.assign(bytes.begin(), bytes.end());
    }
    auto render = [&](int current) {
        std::string fields;
        {
            vst_document_rig rig;
            fields = level_plugin_record(rig, current).fields;
        }
        const std::string text =
            R"({"version": 110000, "document": {"unique_id": "QvNp", "flags": 3, "embedded_files": [)"
            R"({"class": "imbedded_file", "name": "qv_corvalune_levels.so", "data": ")" +
            hex_of(library.data(), library.size()) + R"("}]}, "patch": {"modules": [
              {"id": "outer", "type": "Container", "title": "Outer", "modules": [
               {"id": "vst", "type": "VST Plugin", "plugin": {)" +
            fields + R"(}}],
               "wires": [{"from": ["vst", "Signal Out"], "to": ["io", "Left"]}]}]}})";
        const std::string patch = folder.file("Player.dat");
        write_file(patch, qv::patch::build_patch(text));
        const std::string wav = folder.file("out.wav");
        fs::remove(wav);
        fs::remove(folder.path / "Player" / "qv_corvalune_levels.so");
        const std::string said = run_command_line(env + QV_QVHOST + " render " + shell_quoted(player) +
                                                  " -o " + shell_quoted(wav) + " -s 0.5 -q");
        return std::make_pair(said, wav);
    };

    auto [refused, silent] = render(1);
    ASSERT_TRUE(fs::exists(silent)) << refused;
    EXPECT_FALSE(fs::exists(folder.path / "Player" / "qv_corvalune_levels.so")) << refused;
    EXPECT_NE(refused.find("qvpatch trust"), std::string::npos) << refused;
    EXPECT_LT(qvhost::peak_level(qvhost::read_wav(silent).channels.at(0)), 1e-6) << refused;

    run_command_line(env + QV_QVPATCH + " trust " + shell_quoted(folder.file("Player.dat")));
    auto [said_full, full] = render(1);
    EXPECT_TRUE(fs::exists(folder.path / "Player" / "qv_corvalune_levels.so")) << said_full;
    const double full_rms = qvhost::rms_level(qvhost::read_wav(full).channels.at(0));
    EXPECT_GT(full_rms, 0.05) << said_full;

    // Another stored program is another patch file, trusted anew.
    render(0);
    run_command_line(env + QV_QVPATCH + " trust " + shell_quoted(folder.file("Player.dat")));
    auto [said_quiet, quiet] = render(0);
    const double quiet_rms = qvhost::rms_level(qvhost::read_wav(quiet).channels.at(0));
    EXPECT_NEAR(quiet_rms / full_rms, 0.25, 0.02) << said_quiet;
}
