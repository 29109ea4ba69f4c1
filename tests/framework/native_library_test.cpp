// Native code is checked before the system's loader sees it: what is no
// x86-64 shared object, or is cut short, is refused with its reason.
#include "framework/native_library.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string and no error, so a caller has to check the
// size if it depends on the content.
std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process id in the name keeps test processes that run at the same time out of each other's
// folder. The destructor removes the folder with everything in it, also when an ASSERT leaves the
// test early.
struct scratch {
    fs::path dir = fs::temp_directory_path() / ("qv_native_" + std::to_string(::getpid()));
    scratch() { fs::create_directories(dir); }
    ~scratch() { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const fs::path p = dir / name;
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

} // namespace

// Most refused cases are a real library with one thing changed, so the reason reported must be the
// one for that change. The untouched copy opens at the end, which shows that the library itself
// was not the cause.
TEST(NativeLibrary, OnlyWholeX8664SharedObjectsAreOpened) {
    const std::string good = bytes_of(std::string(QV_BINARY_DIR) + "/tests/plugins/two_modules.qvm");
    // Guards the header copy and the byte offsets below, which would run past the end of a missing
    // or short file.
    ASSERT_GT(good.size(), sizeof(Elf64_Ehdr));
    scratch s;
    // Changes one byte in a copy of the good library. That is enough for the two-byte fields
    // e_type and e_machine: they are little-endian, and both the old and the new values are below
    // 256, so the high byte stays 0.
    auto with = [&](size_t at, int byte) {
        std::string b = good;
        b[at] = static_cast<char>(byte);
        return b;
    };
    // Copied out and not cast, because the bytes of a string need not be aligned for an
    // Elf64_Ehdr.
    Elf64_Ehdr h;
    std::memcpy(&h, good.data(), sizeof h);
    // The last two cases cut the file at different depths. "header only" ends where the program
    // headers should begin. "cut short" keeps the whole table and 16 bytes more: with e_phoff 64
    // and 10 entries of 56 bytes that is 64 + 560 + 16 = 640 bytes, so the table can be read but a
    // segment reaches past the end.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } refused[] = {
        {"text", "just text, long enough to be read as a header if it were one...........",
         "not an ELF file"},
        {"windows", "MZ" + std::string(200, '\0'), "a Windows library"},
        {"empty", "", "too short for an ELF header"},
        {"32-bit", with(EI_CLASS, ELFCLASS32), "not a 64-bit ELF file"},
        {"big-endian", with(EI_DATA, ELFDATA2MSB), "not a little-endian ELF file"},
        {"program", with(offsetof(Elf64_Ehdr, e_type), ET_EXEC), "not a shared object"},
        {"other machine", with(offsetof(Elf64_Ehdr, e_machine), EM_AARCH64), "not built for x86-64"},
        {"header only", good.substr(0, sizeof(Elf64_Ehdr)), "program headers beyond the end of the file"},
        {"cut short", good.substr(0, h.e_phoff + h.e_phnum * sizeof(Elf64_Phdr) + 16),
         "a segment beyond the end of the file"},
    };
    for (const auto& r : refused) {
        const std::string path = s.write(std::string(r.what) + ".qvm", r.bytes);
        CString why;
        EXPECT_EQ(qv::native_library::open(path.c_str(), &why), nullptr) << r.what;
        EXPECT_EQ(why, r.reason) << r.what;
    }
    CString why;
    // The system's loader would look up a name without a slash in its search path, so a relative
    // name is refused before it gets there.
    EXPECT_EQ(qv::native_library::open("two_modules.qvm", &why), nullptr);
    EXPECT_EQ(why, "not an absolute path");
    // check gives the reason without loading anything; an empty string would mean the file is
    // accepted.
    EXPECT_EQ(qv::native_library::check(s.dir.c_str()), "not a regular file");
    // Only the presence of a reason is tested here, not its wording.
    EXPECT_FALSE(qv::native_library::check((s.dir / "missing.qvm").c_str()).IsEmpty());

    void* lib = qv::native_library::open(s.write("good.qvm", good).c_str(), &why);
    ASSERT_NE(lib, nullptr) << why.c_str();
    EXPECT_NE(qv::native_library::symbol(lib, "getModuleProperties"), nullptr);
    qv::native_library::close(lib);
}

// A library a patch names must lie inside the module folder, with nobody but
// its owner able to change it or a folder on its way there.
TEST(NativeLibrary, TheConfinedRoadOpensOnlyWhatTheModuleFolderHolds) {
    const std::string good = bytes_of(std::string(QV_BINARY_DIR) + "/tests/plugins/two_modules.qvm");
    scratch s;
    const fs::path folder = s.dir / "modules";
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "open");
    const std::string inside = (folder / "sub" / "a.qvm").string();
    std::ofstream(inside, std::ios::binary) << good;
    std::ofstream((folder / "open" / "b.qvm").string(), std::ios::binary) << good;
    // b.qvm itself is left alone; its folder alone must be enough to refuse it, since whoever can
    // write there can replace the file.
    fs::permissions(folder / "open", fs::perms::others_write, fs::perm_options::add);
    const std::string outside = s.write("outside.qvm", good);
    // Two links that both lie in the module folder by name. link.qvm leads out of it and must be
    // refused, inner_link.qvm leads to sub/a.qvm and must pass.
    fs::create_symlink(outside, folder / "link.qvm");
    fs::create_symlink(folder / "sub" / "a.qvm", folder / "inner_link.qvm");
    const std::string root = folder.string() + "/";

    CString resolved;
    // An empty reason means accepted, and resolved then holds the path with its links followed.
    EXPECT_EQ(qv::native_library::check_in_folder(inside.c_str(), root.c_str(), &resolved), "");
    EXPECT_EQ(resolved, inside.c_str());
    EXPECT_EQ(
        qv::native_library::check_in_folder((folder / "inner_link.qvm").c_str(), root.c_str(), &resolved),
        "");
    EXPECT_EQ(resolved, inside.c_str()) << "links inside resolve to their target";

    // The third path starts with the root as text but leaves it: from modules/sub the first ".."
    // leads to modules and the second to the scratch folder, where outside.qvm lies. Comparing
    // prefixes without resolving would let it through.
    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {outside, "not inside the module folder"},
        {(folder / "link.qvm").string(), "not inside the module folder"},
        {root + "sub/../../outside.qvm", "not inside the module folder"},
        {"modules/sub/a.qvm", "not an absolute path"},
        {(folder / "open" / "b.qvm").string(), (folder / "open").string() + " is writable by others"},
    };
    for (const auto& r : refused) {
        CString why;
        EXPECT_EQ(qv::native_library::open_in_folder(r.path.c_str(), root.c_str(), &why), nullptr) << r.path;
        EXPECT_EQ(why, r.reason.c_str()) << r.path;
    }
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(qv::native_library::check_in_folder(inside.c_str(), root.c_str()),
              (folder.string() + " is writable by others").c_str())
        << "the module folder itself counts";
    // Taken back so that the checks after this one are not refused because of the folder.
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove);
    // Write permission for the group is accepted where the same permission for others is not.
    fs::permissions(inside, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(qv::native_library::check_in_folder(inside.c_str(), root.c_str()), "")
        << "the user's own group";
    // A module folder that doesn't exist holds nothing, so even a good library is refused.
    EXPECT_FALSE(qv::native_library::check_in_folder(inside.c_str(), (s.dir / "none/").c_str()).IsEmpty());

    CString why;
    // The file is still writable by its group here, so opening must apply the same rule as
    // check_in_folder did above.
    void* lib = qv::native_library::open_in_folder(inside.c_str(), root.c_str(), &why);
    ASSERT_NE(lib, nullptr) << why.c_str();
    EXPECT_NE(qv::native_library::symbol(lib, "getModuleProperties"), nullptr);
    qv::native_library::close(lib);
}
