// The checks a library file passes before the system's loader sees it, over
// a file of the fuzzer's bytes in a module folder of its own: no crash, and
// nothing accepted that is not a 64-bit x86-64 ELF shared object.

#include "framework/native_library.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char pattern[] = "/tmp/qv_fuzz_library_XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    const std::string folder = std::string(pattern) + "/";
    const std::string path = folder + "lib.so";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    CString resolved;
    const bool accepted =
        qv::native_library::check_in_folder(path.c_str(), folder.c_str(), &resolved).IsEmpty();
    ::unlink(path.c_str());
    ::rmdir(pattern);
    if (!accepted) return 0;
    Elf64_Ehdr h;
    if (size < sizeof h) __builtin_trap();
    std::memcpy(&h, data, sizeof h);
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0 || h.e_ident[EI_CLASS] != ELFCLASS64 ||
        h.e_type != ET_DYN || h.e_machine != EM_X86_64 || resolved != path.c_str())
        __builtin_trap();
    return 0;
}
