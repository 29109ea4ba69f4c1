#pragma once
// A launcher that starts nothing: it records each argument vector and
// folder it is asked to start, answers ids from 1, and reports a child ended
// once the test says so.

#include "framework/process_launcher.h"

#include <set>
#include <string>
#include <vector>

namespace qv::test {

struct recording_launcher : process_launcher {
    struct start_call {
        std::vector<std::string> argv;
        std::string folder;
    };
    std::vector<start_call> calls;
    std::set<int64_t> ended;
    // When set, every start fails with this reason.
    std::string refuse;

    int64_t start(const std::vector<std::string>& argv, const std::string& folder,
                  std::string& error) override {
        if (!refuse.empty()) {
            error = refuse;
            return 0;
        }
        calls.push_back({argv, folder});
        return static_cast<int64_t>(calls.size());
    }
    bool has_ended(int64_t child) override { return ended.count(child) > 0; }
};

} // namespace qv::test
