// WAV files of installed Debian packages through "Wave Player": the 16-bit
// ones play, the 24-bit ones are refused with their text. Skipped when the
// packages are not installed.

#include "tests/modules/module_rig_fixture.h"
#include "modules/files/ug_wave_in.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Asks dpkg for the package's file list and keeps the regular files ending in ".wav". A package
// that is not installed only causes an error text, which is thrown away, so the list is then
// empty, as it is when the command cannot be started.
std::vector<std::string> package_wave_files(const char* package) {
    std::vector<std::string> files;
    std::set<std::string> names;
    const std::string command = std::string("dpkg -L ") + package + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return files;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // The packages hold copies under other folders: one of each name.
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".wav") == 0 && std::filesystem::is_regular_file(s) &&
            names.insert(std::filesystem::path(s).filename().string()).second)
            files.push_back(s);
    }
    ::pclose(p);
    return files;
}

struct played {
    bool loaded = false;
    float peak = 0;
    bool finite = true;
    std::vector<CString> messages;
};

// Plays one file through a fresh rig: its folder becomes the app's folder and only the bare name
// goes to the player. The gate is held at 1 for the whole run, and the left output alone is
// captured.
played play(const std::string& path) {
    const std::filesystem::path p(path);
    module_rig rig;
    rig.app.folder = p.parent_path().string();
    auto& player = rig.add(new ug_wave_player);
    rig.set_value_text(player, ug_wave_in::pn_file_name, CString(p.filename().string()));
    rig.constant(1.0f, player, ug_wave_in::pn_gate);
    rig.constant(0.5f, player, ug_wave_in::pn_pitch_shift);
    auto& left = rig.capture(player, ug_wave_in::pn_left_out);
    rig.start();
    rig.run(4410, 1024);
    played r;
    r.loaded = player.is_loaded();
    for (float v : left.samples) {
        // Once false, the flag stays false. It is needed beside the peak because a NaN loses the
        // comparison inside std::max and would leave the peak unchanged.
        r.finite = r.finite && std::isfinite(v);
        r.peak = std::max(r.peak, std::fabs(v));
    }
    for (auto& m : rig.app.take_messages()) r.messages.push_back(m.text);
    return r;
}

} // namespace

TEST(WaveInstalledFiles, SixteenBitFilesPlayAndTwentyFourBitOnesAreRefused) {
    std::vector<std::string> files = package_wave_files("alsa-utils");
    const std::vector<std::string> chuck = package_wave_files("chuck-data");
    files.insert(files.end(), chuck.begin(), chuck.end());
    if (files.empty()) GTEST_SKIP() << "neither alsa-utils nor chuck-data is installed";
    int refused = 0;
    for (const std::string& f : files) {
        const played r = play(f);
        // The 24-bit files are recognised by their name, not by reading their format.
        const bool wide = f.find("stereo_fx_0") != std::string::npos;
        if (wide) {
            ++refused;
            EXPECT_FALSE(r.loaded) << f;
            // Asserted, not just expected, because the next line reads the first message.
            ASSERT_EQ(r.messages.size(), 1u) << f;
            EXPECT_NE(r.messages[0].view().find("16 bit uncompressed"), std::string_view::npos) << f;
            continue;
        }
        EXPECT_TRUE(r.loaded) << f;
        EXPECT_TRUE(r.messages.empty()) << f;
        EXPECT_TRUE(r.finite) << f;
        // A file that loads but plays silence must fail too.
        EXPECT_GT(r.peak, 1e-4f) << f;
    }
    // When chuck-data is installed, at least one file must have taken the refusal branch.
    // Otherwise a change of file names would leave that half of the test unused without notice.
    if (!chuck.empty()) {
        EXPECT_GT(refused, 0);
    }
}
