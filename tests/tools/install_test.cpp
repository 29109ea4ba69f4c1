// The installation as a user gets it: `cmake --install` of this build
// under a prefix of its own, then the installed patch tool making a plug-in
// from the installed examples with the installed player.

#include "test_paths.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Install, PutsThePlugInsAndToolsWhereTheyWork) {
    const fs::path prefix = fs::temp_directory_path() / ("qv_install_" + std::to_string(getpid()));
    fs::remove_all(prefix);
    const std::string install = std::string("\"") + QV_CMAKE + "\" --install \"" + QV_BINARY_DIR + "\" --prefix \"" +
                                prefix.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    for (const char* file : {"lib/vst/corvalune.so", "lib/vst/corvalune_filter_effect.so", "lib/vst/corvalune_64.so",
                             "lib/corvalune/corvalune_player.so", "bin/qvhost", "bin/qvpatch",
                             "share/corvalune/examples/filter_effect.json", "share/doc/corvalune/modules.md"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    // The installed tool finds the installed player without being told.
    const fs::path vst = prefix / "my_vst";
    fs::create_directories(vst);
    const std::string bin = (prefix / "bin").string();
    // The default instrument's description finds its skin's pictures beside it.
    for (const char* example : {"filter_effect", "default_instrument"}) {
        const std::string make = "\"" + bin + "/qvpatch\" plugin \"" +
                                 (prefix / "share/corvalune/examples" / (std::string(example) + ".json")).string() +
                                 "\" \"" + vst.string() + "\" >/dev/null && \"" + bin + "/qvhost\" info \"" +
                                 (vst / (std::string(example) + ".so")).string() + "\" >/dev/null";
        EXPECT_EQ(std::system(make.c_str()), 0) << make;
    }
    fs::remove_all(prefix);
}
