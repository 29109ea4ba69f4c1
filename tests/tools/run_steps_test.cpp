// The test and Windows scripts' steps (scripts/common.sh, check): a step
// that fails stops the run with a line naming it, after the command that
// failed with its exit status; a CI log that stops says why.

#include "test_paths.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Status stays -1 when the shell could not be started or did not exit by itself, for example when
// a signal ended it.
struct RunOfSteps {
    int status;
    std::string said;
};

// Runs the body in bash and gathers what it prints. The process id in the file name keeps test
// processes running side by side apart; calls within one process reuse the name, so they must
// follow one another.
RunOfSteps run_script(const std::string& body) {
    const fs::path file = fs::temp_directory_path() / ("qv_steps_" + std::to_string(getpid()) + ".sh");
    std::ofstream(file) << "source '" << QV_SOURCE_DIR << "/scripts/common.sh'\n" << body;
    RunOfSteps run{-1, ""};
    // Standard error joins standard output, so the failure lines land in the same text as the
    // steps' own output.
    if (std::FILE* p = popen(("bash '" + file.string() + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) run.said.append(buf, n);
        // A wait status, not yet an exit code: the macros take the code out of it.
        const int status = pclose(p);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::remove(file);
    return run;
}

struct StepCase {
    const char* what;
    const char* script;
    bool passes;
    std::vector<const char*> said;
    std::vector<const char*> not_said;
};

} // namespace

TEST(RunSteps, AFailingStepStopsTheRunNamingItTheCommandAndItsStatus) {
    const StepCase cases[] = {
        {"a command inside a step",
         "renders() { echo rendered; sh -c 'exit 3'; echo compared; }\ncheck renders renders\necho next\n",
         false,
         {"rendered\n", "-- failed with status 3: sh -c 'exit 3' (line 2 of ", ", in renders)\n",
          "== FAILED: renders: renders exited with status 3\n"},
         {"compared\n", "next\n"}},
        {"a command substitution, named by its line",
         "info() {\n    local said\n    said=$(sh -c 'echo out; exit 5')\n    echo \"$said\"\n}\n"
         "check win32-info info win32\n",
         false,
         {"-- failed with status 5: said=$(sh -c 'echo out; exit 5') (line 4 of ",
          "== FAILED: win32-info: info win32 exited with status 5\n"},
         {"out\n"}},
        {"a step that says why and returns",
         "differ() { echo 'the renders differ'; return 1; }\ncheck compare differ\n",
         false,
         {"the renders differ\n", "== FAILED: compare: differ exited with status 1\n"},
         {"-- failed with"}},
        {"a command outside the steps",
         "ok=$(sh -c 'exit 2')\necho next\n",
         false,
         {"== FAILED: ok=$(sh -c 'exit 2') exited with status 2 (line 2 of "},
         {"next\n"}},
        {"steps that pass",
         "check quick true\ncheck other sh -c 'echo fine'\necho next\n",
         true,
         {"-- quick: 0 s (processor: ", "fine\n", "next\n"},
         {"FAILED", "failed"}},
    };
    for (const StepCase& c : cases) {
        const RunOfSteps run = run_script(c.script);
        // A shell that never ran also counts as not passing; the expected texts below tell it from
        // a step that failed.
        EXPECT_EQ(run.status == 0, c.passes) << c.what << ": " << run.said;
        for (const char* line : c.said) EXPECT_NE(run.said.find(line), std::string::npos) << c.what << ": " << run.said;
        // The newline in a fragment matters: a failure line quotes "echo out; exit 5", which has
        // no "out\n", so only output really printed would match.
        for (const char* line : c.not_said)
            EXPECT_EQ(run.said.find(line), std::string::npos) << c.what << ": " << run.said;
    }
}
