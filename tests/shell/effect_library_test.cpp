// The plug-in library as hosts meet it: its exports, loading through the
// host tool, its patch resource against the ".dat" road, and instances and
// copies side by side in one process.
#include "tests/shell/shell_fixture.h"

#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {
// Runs the command through a shell, so pipes work in it. Only standard output is returned: the
// exit status is dropped, and a command that cannot start gives an empty string, which then fails
// the caller's comparison.
std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct run_result {
    int code;
    std::string out, err;
};

// Calls the tool's code inside the test process with string streams in place of the console, so
// the error text is at hand when a check on the exit code fails.
run_result run_host_tool(const qvhost::command_args& args) {
    std::ostringstream out, err;
    const int code = qvhost::run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}
} // namespace

// Compares the whole sorted list of defined dynamic symbols, so one extra export fails as surely
// as a missing one. Sorting makes the result independent of the order in the library.
TEST(ShellLibrary, ExportsOnlyTheEntryPoints) {
    for (const char* library : {QV_CORVALUNE_SYNTH, QV_CORVALUNE_DAT}) {
        EXPECT_EQ(
            command_output(std::string("nm -D --defined-only --format=just-symbols ") + library + " | sort"),
            "VSTPluginMain\nmain\n")
            << library;
    }
}

// Each text is looked for anywhere in the output, so the order of the lines is free but the
// spacing inside a text counts.
TEST(ShellLibrary, HostToolShowsTheEmbeddedPatchAndRendersIt) {
    const run_result info = run_host_tool({"info", QV_CORVALUNE_SYNTH});
    ASSERT_EQ(info.code, 0) << info.err;
    for (const char* line :
         {"name:       Test Synth - Corvalune", "unique id:  'QvSy'", "programs:   4", "1  Bright Lead",
          "3  Bells", "parameters: 3", "0  Attack", "1  Cutoff", "2  Level", "IsSynth"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;

    scratch_folder folder;
    const run_result render = run_host_tool({"render", QV_CORVALUNE_SYNTH, "-o", folder.file("out.wav"), "-s",
                                             "0.2", "-n", "60:0:0.1", "--program", "2", "-q"});
    EXPECT_EQ(render.code, 0) << render.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out.wav")));
}

TEST(ShellLibrary, InstancesAndCopiesUnderOtherNamesKeepTheirOwnPatchAndState) {
    scratch_folder folder;
    namespace fs = std::filesystem;
    // A copy of the library without a resource plays the ".dat" named after
    // it; the library with the resource ignores any ".dat".
    fs::copy_file(QV_CORVALUNE_DAT, folder.file("Other.so"));
    fs::copy_file(QV_CORVALUNE_OTHER_DAT, folder.file("Other.dat"));
    fs::copy_file(QV_CORVALUNE_SYNTH, folder.file("Synth.so"));
    // Holds the other effect's patch on purpose: a synth that read it would not report "Test Synth
    // - Corvalune" below.
    fs::copy_file(QV_CORVALUNE_OTHER_DAT, folder.file("Synth.dat"));

    // Declared before the instances that use it, so it is destroyed after them.
    qvhost::host_context host;
    qvhost::plugin_instance synth_a(folder.file("Synth.so"), host);
    qvhost::plugin_instance synth_b(folder.file("Synth.so"), host);
    qvhost::plugin_instance other(folder.file("Other.so"), host);
    qvhost::plugin_instance original(QV_CORVALUNE_SYNTH, host);
    EXPECT_EQ(synth_a.effect_name(), "Test Synth - Corvalune");
    EXPECT_EQ(original.effect_name(), "Test Synth - Corvalune");
    EXPECT_EQ(other.effect_name(), "Other Effect - Corvalune");
    EXPECT_EQ(other.effect()->numInputs, 2);
    EXPECT_EQ(other.effect()->numPrograms, 1);

    // synth_b comes from the same file and original from another path; both must stay at program 0
    // when synth_a moves to 3.
    synth_a.set_program(3);
    EXPECT_EQ(synth_a.program(), 3);
    EXPECT_EQ(synth_b.program(), 0);
    EXPECT_EQ(original.program(), 0);
    // All four are running before the first one processes, so they are truly side by side.
    for (qvhost::plugin_instance* p : {&synth_a, &synth_b, &other, &original}) {
        p->set_sample_rate(48000.0);
        p->set_block_size(128);
        p->resume();
    }
    // The outputs start at 1, so the 0 expected at sample 5 shows that the effect wrote its
    // silence: the inputs are zero and no notes are sent.
    std::vector<float> l(128, 1.0f), r(128, 1.0f), in_l(128, 0.0f), in_r(128, 0.0f);
    float* outs[] = {l.data(), r.data()};
    float* ins[] = {in_l.data(), in_r.data()};
    for (qvhost::plugin_instance* p : {&synth_a, &synth_b, &other, &original}) {
        p->effect()->processReplacing(p->effect(), ins, outs, 128);
        EXPECT_EQ(l[5], 0.0f);
        // Undoes the silence just written, or the next instance would pass without writing
        // anything. Only the left side is checked, so only it is refilled.
        std::fill(l.begin(), l.end(), 1.0f);
    }
}
