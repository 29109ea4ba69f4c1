#pragma once
// Doubles of the system's shell and sound player that do nothing: they
// record each call, and answer as the test says.

#include "framework/sound_player.h"
#include "framework/system_shell.h"

#include "framework/utf8_path.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qv::test {

struct recording_shell : system_shell {
    struct call {
        std::string verb, path;
        int show = 0;
    };
    std::vector<call> calls;
    // When set, every call fails with this reason.
    std::string refuse;

    bool execute(const CString& verb, const CString& path, int show, CString& error) override {
        calls.push_back({verb.str(), path.str(), show});
        if (refuse.empty()) return true;
        error = CString(refuse);
        return false;
    }
};

struct recording_sound_player : sound_player {
    std::vector<std::string> played;
    // What each file held as it was handed over.
    std::vector<std::vector<char>> contents;

    bool play(const CString& path, CString&) override {
        played.push_back(path.str());
        std::ifstream in(utf8_path(path.str()), std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
};

} // namespace qv::test
