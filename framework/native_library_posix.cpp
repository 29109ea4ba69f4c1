/*
 * Reads a library's ELF headers before dlopen sees the file, and reports each refusal as text,
 * where an empty string means it passed. open() runs check() and loads the path as given.
 * open_in_folder() runs check_in_folder(), which begins with check() and adds the tests of place
 * and ownership, and then loads the resolved path. open_system() makes no file checks and leaves
 * the search to the loader. Opening and closing share one lock.
 */
#include "framework/native_library.h"

#include "framework/input_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// The loader orders opens and closes itself (a library's static
// constructors run inside dlopen, and another thread's dlopen of it waits
// for them), but the thread sanitizer cannot see that order: a lock of
// our own shows it. Recursive, since a constructor may open a library.
std::recursive_mutex& loader_lock() {
    // Built on first use, so a static constructor that loads a library finds it ready.
    static std::recursive_mutex lock;
    return lock;
}

void* locked_dlopen(const char* path) {
    std::lock_guard<std::recursive_mutex> hold(loader_lock());
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

// Reads exactly size bytes at offset; false when the file is shorter.
bool read_at(int fd, uint64_t offset, void* into, size_t size) {
    auto* p = static_cast<uint8_t*>(into);
    while (size > 0) {
        // pread may deliver less than asked, so the loop moves on by what arrived. An interrupted
        // call is repeated, and 0 means the end of the file.
        const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Whether [offset, offset + size) lies inside a file of file_size bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t file_size) {
    // The size is compared with what is left, because offset + size could wrap: offset 16 with
    // size 2^64 - 8 adds up to 8 and would seem to fit. The first test keeps the subtraction from
    // going below zero.
    return offset <= file_size && size <= file_size - offset;
}

CString check_elf(int fd, uint64_t file_size) {
    Elf64_Ehdr h;
    char mz[2];
    // Tested first, so that a Windows library gets its own message even when it is shorter than an
    // ELF header.
    if (file_size >= 2 && read_at(fd, 0, mz, 2) && mz[0] == 'M' && mz[1] == 'Z') return "a Windows library";
    if (file_size < sizeof h || !read_at(fd, 0, &h, sizeof h)) return "too short for an ELF header";
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    if (h.e_ident[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
    if (h.e_ident[EI_DATA] != ELFDATA2LSB) return "not a little-endian ELF file";
    if (h.e_ident[EI_VERSION] != EV_CURRENT || h.e_version != EV_CURRENT) return "unknown ELF version";
    if (h.e_type != ET_DYN) return "not a shared object";
    if (h.e_machine != EM_X86_64) return "not built for x86-64";
    if (h.e_ehsize != sizeof(Elf64_Ehdr)) return "damaged ELF header";
    // The loop below steps by our own Elf64_Phdr, so the file's entry size must be the same.
    if (h.e_phnum == 0 || h.e_phentsize != sizeof(Elf64_Phdr)) return "damaged program headers";
    // The count has 16 bits, so the table is at most 65535 * 56 bytes and the product cannot
    // overflow.
    const uint64_t table = uint64_t(h.e_phnum) * sizeof(Elf64_Phdr);
    if (!inside(h.e_phoff, table, file_size)) return "program headers beyond the end of the file";
    for (unsigned i = 0; i < h.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (!read_at(fd, h.e_phoff + uint64_t(i) * sizeof ph, &ph, sizeof ph))
            return "damaged program headers";
        // Only the part stored in the file is compared. The size in memory may rightly be larger,
        // since the loader fills the rest with zeros.
        if (ph.p_type == PT_LOAD && !inside(ph.p_offset, ph.p_filesz, file_size))
            return "a segment beyond the end of the file";
    }
    return {};
}

// Owned by the user or root, and writable by nobody else (by the group
// only when it is the user's own primary group).
CString check_owner(const std::string& path) {
    struct stat st;
    // lstat does not follow a link at the end of the path. The paths passed in are pieces of a
    // resolved one.
    if (lstat(path.c_str(), &st) != 0)
        return CString::Formatted("%s: %s", path.c_str(), std::strerror(errno));
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return CString::Formatted("%s is not owned by the user or root", path.c_str());
    if (st.st_mode & S_IWOTH) return CString::Formatted("%s is writable by others", path.c_str());
    if ((st.st_mode & S_IWGRP) && st.st_gid != getgid())
        return CString::Formatted("%s is writable by its group", path.c_str());
    return {};
}

std::string real_path(const char* path) {
    // Given null, realpath allocates the result, which is copied and freed here. An empty answer
    // means failure, with errno still set for the caller.
    char* r = ::realpath(path, nullptr);
    if (!r) return {};
    std::string s(r);
    std::free(r);
    return s;
}

} // namespace

CString native_library::check(const CString& path) {
    // dlopen would search the library path for a name without a slash, so only absolute paths are
    // taken.
    if (path.IsEmpty() || path[0] != '/') return "not an absolute path";
    if (path.view().find('\0') != std::string_view::npos) return "not a file name";
    file_refusal refused;
    uint64_t size = 0;
    const int fd = open_input(path, &refused, &size);
    if (fd < 0) {
        if (refused.why == file_refusal::not_regular) return "not a regular file";
        // A missing file carries no detail, so the system's text for ENOENT stands in.
        return refused.detail.IsEmpty() ? CString(std::strerror(ENOENT)) : refused.detail;
    }
    const CString why = check_elf(fd, size);
    ::close(fd);
    return why;
}

void* native_library::open(const CString& path, CString* error_text) {
    CString why = check(path);
    void* lib = nullptr;
    if (why.IsEmpty()) {
        // Clears any older error, so that the text read after a failure belongs to this call.
        dlerror();
        lib = locked_dlopen(path.c_str());
        if (!lib) {
            const char* e = dlerror();
            why = e ? e : "unknown error";
        }
    }
    if (!lib && error_text) *error_text = why;
    return lib;
}

CString native_library::check_in_folder(const CString& path, const CString& folder, CString* resolved) {
    CString why = check(path);
    if (!why.IsEmpty()) return why;
    if (folder.IsEmpty() || folder[0] != '/') return "no module folder";
    // Folder and file are both resolved, so links and ".." cannot distort the comparison below.
    const std::string root = real_path(folder.c_str());
    if (root.empty()) return CString::Formatted("the module folder %s does not exist", folder.c_str());
    const std::string file = real_path(path.c_str());
    if (file.empty()) return std::strerror(errno);
    // The closing slash keeps folder /opt/mod from matching /opt/module/x.so. The root folder
    // already ends in one.
    const std::string prefix = root == "/" ? root : root + "/";
    if (file.compare(0, prefix.size(), prefix) != 0 || file.size() == prefix.size())
        return "not inside the module folder";
    // The file, then each folder up to and including the module folder.
    for (size_t end = file.size();; end = file.rfind('/', end - 1)) {
        // For folder /m and file /m/a/x.so, end is 9, 4 and 2, which checks the file, /m/a and /m,
        // then stops. When end is 0 the folder is "/", so one character is kept.
        why = check_owner(file.substr(0, end == 0 ? 1 : end));
        if (!why.IsEmpty() || end <= root.size()) break;
    }
    if (why.IsEmpty() && resolved) *resolved = file.c_str();
    return why;
}

void* native_library::open_in_folder(const CString& path, const CString& folder, CString* error_text) {
    CString resolved;
    CString why = check_in_folder(path, folder, &resolved);
    void* lib = nullptr;
    if (why.IsEmpty()) {
        dlerror();
        // Loads the resolved path, the one whose owners were checked, rather than the name given,
        // which may be a link.
        lib = locked_dlopen(resolved.c_str());
        if (!lib) {
            const char* e = dlerror();
            why = e ? e : "unknown error";
        }
    }
    if (!lib && error_text) *error_text = why;
    return lib;
}

void* native_library::open_system(const char* soname, CString* error_text) {
    dlerror();
    // dlopen takes a name with a slash as a path and skips its search, so such a name is refused.
    // dlerror() then has nothing to tell, and the fallback text is used.
    void* lib = soname && !std::strchr(soname, '/') ? locked_dlopen(soname) : nullptr;
    if (!lib && error_text) {
        const char* e = dlerror();
        *error_text = e ? e : "not a library name";
    }
    return lib;
}

void* native_library::symbol(void* library, const char* name) {
    // With glibc a null handle means the default search order, so dlsym could find a symbol of
    // some other library.
    return library ? dlsym(library, name) : nullptr;
}

void native_library::close(void* library) {
    if (!library) return;
    // Destructors run inside dlclose and may load or close libraries themselves, which the
    // recursive lock allows.
    std::lock_guard<std::recursive_mutex> hold(loader_lock());
    dlclose(library);
}

bool native_library::is_foreign_image(const uint8_t* head, size_t size) {
    return size >= 2 && head[0] == 'M' && head[1] == 'Z';
}

const char* native_library::foreign_system() { return "Windows"; }
const char* native_library::foreign_extension() { return "dll"; }
const char* native_library::own_extension() { return "so"; }

} // namespace qv
