// The user's list of trusted patches: where it lives, what counts as an
// entry, and the tool's way of adding one.
#include "framework/sha256.h"
#include "framework/trusted_patches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points XDG_CONFIG_HOME and HOME at a scratch folder for one test.
struct scratch_config {
    fs::path dir = fs::temp_directory_path() / ("qv_trust_" + std::to_string(::getpid()));
    std::string old_xdg, old_home;
    // Tell a variable that was unset from one that was empty, which the saved strings alone can't.
    bool had_xdg, had_home;
    // The old values are copied before the first setenv, which may invalidate what getenv
    // returned. The two folders are only named here; a test that needs them creates them.
    scratch_config() {
        fs::create_directories(dir);
        const char* x = std::getenv("XDG_CONFIG_HOME");
        const char* h = std::getenv("HOME");
        had_xdg = x, had_home = h;
        old_xdg = x ? x : "", old_home = h ? h : "";
        ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
    }
    // Runs also when an ASSERT ends the test early, so the changed environment doesn't reach the
    // next test.
    ~scratch_config() {
        had_xdg ? ::setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
        had_home ? ::setenv("HOME", old_home.c_str(), 1) : ::unsetenv("HOME");
        fs::remove_all(dir);
    }
};

} // namespace

// Walks down the places in order: an absolute XDG_CONFIG_HOME, then .config under HOME, then none
// at all.
TEST(TrustedPatches, TheListLivesInTheUsersConfigurationFolder) {
    scratch_config c;
    EXPECT_EQ(qv::trusted_patches_file(), (c.dir / "xdg/corvalune/trusted-patches").c_str());
    ::setenv("XDG_CONFIG_HOME", "relative/xdg", 1); // not absolute: ignored
    EXPECT_EQ(qv::trusted_patches_file(), (c.dir / "home/.config/corvalune/trusted-patches").c_str());
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // With neither variable there is no place for a list: the path is empty, no patch counts as
    // trusted, and adding one fails.
    EXPECT_EQ(qv::trusted_patches_file(), "");
    EXPECT_FALSE(qv::is_patch_trusted(qv::sha256::hex_of("x", 1)));
    CString why;
    EXPECT_FALSE(qv::trust_patch(qv::sha256::hex_of("x", 1), &why));
}

TEST(TrustedPatches, OnlyWholeDigestLinesCountAndTrustingTwiceAddsOnce) {
    scratch_config c;
    const CString a = qv::sha256::hex_of("a", 1), b = qv::sha256::hex_of("b", 1), d = qv::sha256::hex_of("d", 1);
    EXPECT_FALSE(qv::is_patch_trusted(a)); // no list yet
    fs::create_directories(c.dir / "xdg/corvalune");
    // hex_of writes lower case, so an upper-case copy shows that entries match in either case.
    std::string upper = b.str();
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // One usable entry among near misses: b in upper case with blanks and a carriage return behind
    // it, d with 63 of its 64 digits, and a with an "x" in front. The temporary stream closes with
    // the statement, so the list is complete before it is read.
    std::ofstream(c.dir / "xdg/corvalune/trusted-patches")
        << "# patches I made\n\n" << upper << "  \r\n" << d.str().substr(0, 63) << "\n" << "x" << a.c_str() << "\n";
    EXPECT_TRUE(qv::is_patch_trusted(b)); // either case, trailing blanks
    EXPECT_FALSE(qv::is_patch_trusted(d)); // a digest cut short is no entry
    EXPECT_FALSE(qv::is_patch_trusted(a)); // nor one inside other text
    EXPECT_FALSE(qv::is_patch_trusted("not a digest"));

    CString why;
    // The line with "x" before a is no entry, so the first call has to add one; the second finds
    // it and still reports success.
    ASSERT_TRUE(qv::trust_patch(a, &why)) << why.c_str();
    ASSERT_TRUE(qv::trust_patch(a, &why));
    EXPECT_TRUE(qv::is_patch_trusted(a));
    std::ifstream in(c.dir / "xdg/corvalune/trusted-patches");
    // Counts lines equal to the digest as a whole, so the older line with the "x" is not among
    // them.
    int lines_with_a = 0;
    for (std::string line; std::getline(in, line);) lines_with_a += line == a.str();
    EXPECT_EQ(lines_with_a, 1);
    EXPECT_FALSE(qv::trust_patch("0123", &why));
    EXPECT_EQ(why, "not a SHA-256 digest");
}
