// Trusted patch files beside the patch player that host hostile nested
// plug-ins, played through the host tool as a user would: a plug-in the
// host must refuse says so once, naming its library, and the rest of the
// patch plays; an instrument with 80 outputs plays every one of them; a
// plug-in that changes its channel counts at its resume plays through the
// plugs it was loaded with, or is no longer called once past the bound; a
// patch that wires plugs its plug-in no longer has says which it lost.
#include "tests/hosting/ctl_vst_plugin_fixture.h"
#include "tests/hosting/nested_plugin_fixture.h"
#include "tests/shell/shell_command_fixture.h"
#include "tests/shell/shell_fixture.h"

#include "tools/patchbuilder/patch_builder.h"
#include "tools/qvhost/audio_measure.h"
#include "tools/qvhost/wav_file.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A player with the patch file beside it, trusted in a configuration
// folder of its own.
struct hostile_rig {
    scratch_folder folder;
    std::string env = "XDG_CONFIG_HOME=" + shell_quoted(folder.file("config")) +
                      " HOME=" + shell_quoted(folder.path.string()) + " ";
    std::string player = folder.file("Player.so");

    hostile_rig() { fs::copy_file(QV_PLAYER, player); }

    // A tone straight into the right output; wires (JSON, made first, so
    // the left output is theirs) take the plug-in's outputs to the left one.
    // What the host tool said, with its exit code last.
    std::string play(const std::string& form, const std::string& module_fields, const std::string& wires) {
        const std::string bytes = read_file(nested_form(form));
        const std::string library = "qv_nested_" + form + ".so";
        const std::string text =
            R"({"version": 110000, "document": {"unique_id": "QvHo", "flags": 2, "embedded_files": [)"
            R"({"class": "imbedded_file", "name": ")" + library + R"(", "data": ")" +
            hex_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) + R"("}]},
             "patch": {"modules": [{"id": "top", "type": "Container", "title": "Top", "modules": [
               {"id": "tone", "type": "1 KHz Tone"},
               {"id": "vst", "type": "VST Plugin", "plugin": {"library": ")" + library + "\"}" + module_fields + R"(}],
              "wires": [)" + wires + R"(, {"from": ["tone", "Signal Out"], "to": ["io", "Right"]}]}]}})";
        write_file(folder.file("Player.dat"), qv::patch::build_patch(text));
        run_command_line(env + QV_QVPATCH + " trust " + shell_quoted(folder.file("Player.dat")));
        fs::remove(wav());
        return run_command_line("{ " + env + QV_QVHOST + " render " + shell_quoted(player) + " -o " +
                                shell_quoted(wav()) + " -s 0.3 -q; echo \"exit $?\"; }");
    }
    std::string wav() const { return folder.file("out.wav"); }
    std::string library_path(const std::string& form) const {
        return (folder.path / "Player" / ("qv_nested_" + form + ".so")).string();
    }
};

// How far left is from tone * right + offset from the middle to the last
// host block of 512 (whose shorter runs may add to the delay), with left
// late by the best of 0 to 31 frames (the "Data Alignment Fix" delay).
double off_by(const std::vector<float>& left, const std::vector<float>& right, double tone, double offset) {
    double best = 1e9;
    for (size_t delay = 0; delay < 32; ++delay) {
        double worst = 0;
        for (size_t i = left.size() / 2; i + 512 < left.size(); ++i)
            worst = std::max(worst, std::abs(left[i] - tone * right[i - delay] - offset));
        best = std::min(best, worst);
    }
    return best;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

} // namespace

TEST(NestedHostilePatches, ARefusedPluginSaysSoOnceAndTheRestOfThePatchPlays) {
    const struct {
        const char* form;
        const char* why;
    } rows[] = {
        {"outputs100000", "(it declares 0 inputs and 100000 outputs, each must be 0 to 1024)"},
        {"outputs_minus7", "(it declares 0 inputs and -7 outputs, each must be 0 to 1024)"},
        {"huge_counts", "(it declares 100000 inputs and 65 outputs, each must be 0 to 1024)"},
        {"no_dispatcher", "(not a vst plugin: its effect has no dispatcher)"},
        {"no_process", "(not a vst plugin: its effect has no process routine)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form);
        hostile_rig rig;
        const std::string said = rig.play(row.form, "",
                                          R"({"from": ["tone", "Signal Out"], "to": ["vst", "Signal in"]},
                                             {"from": ["vst", "Signal Out"], "to": ["io", "Left"]})");
        EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
        const std::string line = "[Corvalune] Can't open VST Plugin. " + std::string(row.why) + ". (" +
                                 rig.library_path(row.form) + ").\n";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\nin\n" << said;
        EXPECT_EQ(said.find("[Corvalune]", at + 1), std::string::npos) << "one message: " << said;
        ASSERT_TRUE(fs::exists(rig.wav())) << said;
        const auto audio = qvhost::read_wav(rig.wav());
        EXPECT_LT(qvhost::peak_level(audio.channels.at(0)), 1e-6) << said;
        EXPECT_NEAR(qvhost::peak_level(audio.channels.at(1)), 0.5, 1e-3) << "the tone still plays: " << said;
    }
}

// Output k plays (k + 1) / 10000: the left channel is their sum only when
// all 80 arrive.
TEST(NestedHostilePatches, AnInstrumentWithEightyOutputsPlaysEveryOneIntoThePatch) {
    hostile_rig rig;
    std::string wires;
    for (int k = 0; k < 80; ++k)
        wires += (k ? ", " : "") + (R"({"from": ["vst", )" + std::to_string(3 + k) + R"(], "to": ["io", "Left"]})");
    const std::string said = rig.play("outputs80", R"(, "channels": {"inputs": 0, "outputs": 80})", wires);
    EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
    EXPECT_EQ(said.find("[Corvalune]"), std::string::npos) << said;
    ASSERT_TRUE(fs::exists(rig.wav())) << said;
    const auto audio = qvhost::read_wav(rig.wav());
    const auto& left = audio.channels.at(0);
    EXPECT_NEAR(left.at(left.size() / 2), 80 * 81 / 2 * 1e-4, 1e-4) << said;
    EXPECT_NEAR(qvhost::peak_level(audio.channels.at(1)), 0.5, 1e-3) << said;
}

// The resume forms open with 1 input and 2 outputs, so the module has one
// input plug and two output plugs, both wired to the left output; output c
// plays input c (where there is one) plus (c + 1) / 10. At the resume they
// declare the counts of their name.
TEST(NestedHostilePatches, APluginThatChangesItsCountsAtResumePlaysThroughItsPlugsOrStopsPastTheBound) {
    const std::string no_outputs = "declares no outputs: nothing it plays reaches the patch.";
    const struct {
        const char* form;
        const char* fix; // a routine fix switched on, or none
        double tone;     // how much of the tone the left output carries
        double offset;   // and the plug-in's own level
        std::string said;
    } rows[] = {
        {"resume_outputs3", "", 1, 0.3, ""},
        {"resume_outputs200", "", 1, 0.3, ""},
        {"resume_outputs200", "ProcessReplacing Fix", 1, 0.3, ""},
        {"resume_outputs200", "Data Alignment Fix", 1, 0.3, ""},
        {"resume_inputs300", "", 1, 0.3, ""},
        {"resume_inputs300", "Data Alignment Fix", 1, 0.3, ""},
        {"resume_inputs0", "", 0, 0.3, ""},
        {"resume_outputs0", "", 0, 0, no_outputs},
        {"resume_outputs0", "Data Alignment Fix", 0, 0, no_outputs},
        {"resume_outputs5000", "",
         0, 0, "now declares 1 inputs and 5000 outputs, each must be 0 to 1024: it is no longer called."},
        {"resume_inputs_minus3", "Data Alignment Fix",
         0, 0, "now declares -3 inputs and 2 outputs, each must be 0 to 1024: it is no longer called."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.form) + " " + row.fix);
        hostile_rig rig;
        std::string fields = R"(, "channels": {"inputs": 1, "outputs": 2})";
        if (*row.fix) fields += R"(, "values": {")" + std::string(row.fix) + R"(": "1"})";
        const std::string said = rig.play(row.form, fields,
                                          R"({"from": ["tone", "Signal Out"], "to": ["vst", "Signal in"]},
                                             {"from": ["vst", 4], "to": ["io", "Left"]},
                                             {"from": ["vst", 5], "to": ["io", "Left"]})");
        EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
        if (row.said.empty()) {
            EXPECT_EQ(said.find("[Corvalune]"), std::string::npos) << said;
        } else {
            const std::string line = "The VST plug-in (" + rig.library_path(row.form) + ") " + row.said + "\n";
            EXPECT_EQ(count_of(said, line), 1u) << line << "\nin\n" << said;
            EXPECT_EQ(count_of(said, "[Corvalune]"), 1u) << "one message: " << said;
        }
        ASSERT_TRUE(fs::exists(rig.wav())) << said;
        const auto audio = qvhost::read_wav(rig.wav());
        const auto& right = audio.channels.at(1);
        EXPECT_NEAR(qvhost::peak_level(right), 0.5, 1e-3) << "the tone still plays: " << said;
        EXPECT_LT(off_by(audio.channels.at(0), right, row.tone, row.offset), 1e-5) << said;
    }
}

// A patch stored with more plugs than its plug-in has now loses the wires
// of the plugs that go, and says which; a plug-in without outputs says it
// plays nothing. The plain form has 2 inputs and 2 outputs and plays its
// inputs.
TEST(NestedHostilePatches, DroppedWiresAndAPluginWithoutOutputsAreSaidOnceNamingModuleAndPlugs) {
    const struct {
        const char* form;
        const char* channels;
        const char* wires;
        double tone; // in the left output
        std::string said;
    } rows[] = {
        {"plain", R"({"inputs": 2, "outputs": 4})",
         R"({"from": ["tone", "Signal Out"], "to": ["vst", 3]}, {"from": ["vst", 5], "to": ["io", "Left"]},
            {"from": ["vst", 7], "to": ["io", "Left"]}, {"from": ["vst", 8], "to": ["io", "Left"]})",
         1, "has 2 outputs: the wires of \"Signal Out\" 3 and 4 are dropped."},
        {"plain", R"({"inputs": 3, "outputs": 2})",
         R"({"from": ["tone", "Signal Out"], "to": ["vst", 3]}, {"from": ["tone", "Signal Out"], "to": ["vst", 5]},
            {"from": ["vst", 6], "to": ["io", "Left"]})",
         1, "has 2 inputs: the wires of \"Signal in\" 3 are dropped."},
        {"outputs0", R"({"inputs": 0, "outputs": 0})", R"({"from": ["tone", "Signal Out"], "to": ["io", "Left"]})",
         1, "declares no outputs: nothing it plays reaches the patch."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        hostile_rig rig;
        const std::string said = rig.play(row.form, R"(, "channels": )" + std::string(row.channels), row.wires);
        EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
        const std::string line =
            "[Corvalune] VST Plugin : The VST plug-in (" + rig.library_path(row.form) + ") " + row.said + "\n";
        EXPECT_EQ(count_of(said, line), 1u) << line << "\nin\n" << said;
        EXPECT_EQ(count_of(said, "[Corvalune]"), 1u) << "one message: " << said;
        ASSERT_TRUE(fs::exists(rig.wav())) << said;
        const auto audio = qvhost::read_wav(rig.wav());
        EXPECT_NEAR(qvhost::peak_level(audio.channels.at(1)), 0.5, 1e-3) << said;
        EXPECT_LT(off_by(audio.channels.at(0), audio.channels.at(1), row.tone, 0), 1e-5) << said;
    }
}
