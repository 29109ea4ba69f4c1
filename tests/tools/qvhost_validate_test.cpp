// qvhost validate: the good test plug-ins pass, and each deliberately
// faulty one fails the check that looks for its fault, while the loading
// check still passes.

#include "tools/qvhost/commands.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <regex>
#include <sstream>

using namespace qvhost;

namespace {

struct validate_result {
    int code;
    std::string out, err;
};

validate_result validate(command_args args) {
    set_validate_program(QV_QVHOST);
    args.insert(args.begin(), "validate");
    std::ostringstream out, err;
    int code = run_qvhost(args, out, err);
    return {code, out.str(), err.str()};
}

bool has_line(const std::string& out, const std::string& pattern) {
    return std::regex_search(out, std::regex(pattern));
}

} // namespace

TEST(QvhostValidate, TheGoodInstrumentPassesTheFullRun) {
    validate_result r = validate({QV_TEST_SYNTH, "--seed", "7", "--level", "7"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("seed 7, level 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("10 checks: 10 passed, 0 failed, 0 warnings"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "  1 loading +pass")) << r.out;
    EXPECT_NE(r.out.find("note: skipped: the effect has no editor"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "note: loads in [0-9.]+ ms, opens in [0-9.]+ ms")) << r.out;
}

TEST(QvhostValidate, EachFaultyPluginFailsItsCheck) {
    const struct {
        const char* plugin;
        const char* check;
        const char* line; // the check's line in the output
        std::vector<std::string> findings;
    } rows[] = {
        {QV_NAN_SYNTH,
         "processing",
         "  3 processing +FAIL",
         {"output not finite: NaN on channel 0, frame 0", "; 192000 Hz, block size 1, block 0"}},
        {QV_ALLOC_SYNTH,
         "allocation",
         "  8 allocation on the audio thread +FAIL",
         {"an allocation in processReplacing", "a free in processReplacing", "test_synth::processReplacing"}},
        {QV_CHUNK_CRASH_SYNTH,
         "state",
         "  5 state +FAIL",
         // A sanitizer build reports the fault itself and exits instead of
         // dying by the signal.
         {"CRASH", "at: setting a bank chunk cut to 1 of 176 bytes"}},
        {QV_HANG_SYNTH,
         "processing",
         "  3 processing +FAIL",
         {"hung: no progress for 15 s, at: processing at 22050 Hz, block size 1"}},
        {QV_LOST_AUTOMATION_SYNTH,
         "threads",
         "  9 threads at once +FAIL",
         {"after 300 values from another thread between two blocks"}},
        {QV_SILENT_FLUSH_SYNTH,
         "habits",
         "  6 host habits +FAIL",
         {"silent after flush 1 on the audio thread"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plugin);
        // The hang is waited for: long enough that a loaded machine starts
        // the program and gets to the hang well within it.
        validate_result r = validate({row.plugin, "--quick", "--seed", "3", "--timeout",
                                      row.plugin == std::string(QV_HANG_SYNTH) ? "15" : "30", "--check",
                                      std::string("loading,") + row.check});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(has_line(r.out, "  1 loading +pass")) << r.out;
        EXPECT_TRUE(has_line(r.out, row.line)) << r.out;
        for (const std::string& f : row.findings) {
            if (f == "CRASH")
                EXPECT_TRUE(r.out.find("crashed with signal") != std::string::npos ||
                            r.out.find("ended with exit code") != std::string::npos)
                    << r.out;
            else
                EXPECT_NE(r.out.find(f), std::string::npos) << f << "\n" << r.out;
        }
        EXPECT_NE(r.out.find("2 checks: 1 passed, 1 failed"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("repeat with --seed 3"), std::string::npos);
    }
}

TEST(QvhostValidate, TheEditorOpensAndClosesWhileTheAudioRuns) {
    validate_result r = validate({QV_CORVALUNE_EDITOR, "--quick", "--check", "editor"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, " 10 the editor while audio runs +pass")) << r.out;
    EXPECT_NE(r.out.find("note: the editor opened and closed 20 times while the audio ran"), std::string::npos)
        << r.out;
}

TEST(QvhostValidate, AllowedAllocationSourcesAreWarnings) {
    validate_result r = validate({QV_ALLOC_SYNTH, "--quick", "--check", "allocation",
                                  "--allow-audio-allocation", "test_synth::processReplacing"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("warning: an allocation in processReplacing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(a known source: test_synth::processReplacing)"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "1 check: 1 passed, 0 failed, [1-9][0-9]* warnings")) << r.out;
}

TEST(QvhostValidate, LibrariesThatDoNotLoadStopTheRun) {
    validate_result r = validate({QV_NO_ENTRY_LIBRARY, "--quick"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("no entry point named VSTPluginMain"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "  2 info and parameters +not run \\(the library does not load\\)")) << r.out;
    EXPECT_NE(r.out.find("10 checks: 0 passed, 1 failed, 9 not run"), std::string::npos) << r.out;

    const struct {
        command_args args;
        int code;
        const char* message;
    } rows[] = {
        {{"/no/such/plugin.so"}, 3, "no plug-in library at"},
        {{QV_TEST_SYNTH, "--check", "speed"}, 2, "no check named 'speed'"},
        {{QV_TEST_SYNTH, "--level", "11"}, 2, "--level must lie from 1 to 10"},
        {{}, 2, "validate needs a plug-in library"},
    };
    for (const auto& row : rows) {
        validate_result e = validate(row.args);
        EXPECT_EQ(e.code, row.code) << e.err;
        EXPECT_NE(e.err.find(row.message), std::string::npos) << e.err;
    }
}

// The threads check calls from an audio, a UI and an automation thread at
// once, across suspend and resume; under ThreadSanitizer a race fails it.
// One plug-in nests another, whose host calls and channel counts cross the
// threads too.
TEST(QvhostValidateThreads, ThreadsAtOnceAcrossSuspendAndResumePassOnTheGoodPlugins) {
    for (const char* plugin : {QV_TEST_SYNTH, QV_CORVALUNE_LEVELS, QV_CORVALUNE_NESTED_PARAMS}) {
        validate_result r = validate({plugin, "--quick", "--seed", "5", "--check", "threads"});
        EXPECT_EQ(r.code, 0) << plugin << "\n" << r.out;
        EXPECT_TRUE(has_line(r.out, "note: [0-9.]+ s: [1-9][0-9]* audio calls, [1-9][0-9]* UI calls with "
                                    "[1-9][0-9]* resumes"))
            << r.out;
    }
}

// The automation check changes parameters from the UI thread while the
// audio thread renders; under ThreadSanitizer a race there fails it.
TEST(QvhostValidateThreads, AutomationWhileRenderingPassesOnTheGoodPlugins) {
    for (const char* plugin : {QV_TEST_SYNTH, QV_TEST_EFFECT}) {
        validate_result r = validate({plugin, "--quick", "--seed", "5", "--check", "automation,lifecycle"});
        EXPECT_EQ(r.code, 0) << plugin << "\n" << r.out;
        EXPECT_TRUE(has_line(r.out, "note: [1-9][0-9]* parameter changes from the UI thread while audio ran"))
            << r.out;
    }
}
