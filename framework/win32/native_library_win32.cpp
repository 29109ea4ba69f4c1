/*
 * Checks a library's headers on disk before Windows is asked to load it, so that an unsuitable
 * file is refused with a readable reason. The checks answer with that reason, or with empty text
 * when they accept the file. Plain opening checks and then loads; opening within a folder also
 * resolves the links in both paths, compares them and loads the resolved one. System libraries
 * skip the header checks and are looked up by bare name. Loaded modules travel as void pointers,
 * null on failure.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "framework/native_library.h"

#include "framework/input_file.h"
#include "framework/os_files.h"
#include "framework/win32/win32_text.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace qv {
namespace {

#if defined(_WIN64)
constexpr WORD nl_machine = IMAGE_FILE_MACHINE_AMD64; // 0x8664
constexpr const char* nl_machine_name = "x86-64";
#else
constexpr WORD nl_machine = IMAGE_FILE_MACHINE_I386; // 0x14c
constexpr const char* nl_machine_name = "32-bit x86";
#endif

// Reads exactly size bytes at offset; false when the file is shorter.
bool nl_read_at(int fd, uint64_t offset, void* into, size_t size) {
    // One read may deliver fewer bytes than asked, so this loops; end of file and a read error
    // both end it with false.
    auto* p = static_cast<uint8_t*>(into);
    while (size > 0) {
        const ptrdiff_t n = read_descriptor_at(fd, offset, p, size);
        if (n <= 0) return false;
        p += n;
        offset += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

// Subtracts instead of adding, so that large values cannot wrap round: in a file of 100 bytes,
// offset 90 with size 20 fails because only 10 remain.
bool nl_inside(uint64_t offset, uint64_t size, uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

CString nl_check_sections(int fd, uint64_t table, unsigned count, uint64_t file_size) {
    if (!nl_inside(table, uint64_t(count) * sizeof(IMAGE_SECTION_HEADER), file_size))
        return "section headers beyond the end of the file";
    for (unsigned i = 0; i < count; ++i) {
        IMAGE_SECTION_HEADER s;
        if (!nl_read_at(fd, table + uint64_t(i) * sizeof s, &s, sizeof s)) return "damaged section headers";
        // A section without raw data takes no bytes in the file, so its pointer is not checked.
        if (s.SizeOfRawData && !nl_inside(s.PointerToRawData, s.SizeOfRawData, file_size))
            return "a section beyond the end of the file";
    }
    return {};
}

// Each header is located through the one before it, so every offset is held against the file size
// before it is followed.
CString nl_check_pe(int fd, uint64_t file_size) {
    uint8_t head[4] = {};
    if (file_size >= 4 && nl_read_at(fd, 0, head, 4) && std::memcmp(head, "\x7f" "ELF", 4) == 0)
        return "a Linux library";
    IMAGE_DOS_HEADER dos;
    if (file_size < sizeof dos || !nl_read_at(fd, 0, &dos, sizeof dos)) return "too short for a DOS header";
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) return "not a Windows library";
    // The field is signed; going through 32 unsigned bits turns -1 into 4294967295 instead of a
    // sign-extended 64-bit value.
    const uint64_t pe = uint32_t(dos.e_lfanew);
    IMAGE_FILE_HEADER file;
    DWORD signature = 0;
    if (!nl_inside(pe, sizeof signature + sizeof file, file_size) || !nl_read_at(fd, pe, &signature, sizeof signature) ||
        !nl_read_at(fd, pe + sizeof signature, &file, sizeof file))
        return "no PE header inside the file";
    if (signature != IMAGE_NT_SIGNATURE) return "damaged PE header";
    if (file.Machine != nl_machine) return CString("not built for ") + nl_machine_name;
    if (!(file.Characteristics & IMAGE_FILE_DLL)) return "not a library";
    // With the PE header at 128, the 4-byte signature and 20-byte file header put the optional
    // header at 152; the section table starts where that one ends.
    const uint64_t optional = pe + sizeof signature + sizeof file;
    if (!nl_inside(optional, file.SizeOfOptionalHeader, file_size)) return "damaged PE header";
    return nl_check_sections(fd, optional + file.SizeOfOptionalHeader, file.NumberOfSections, file_size);
}

// Accepts "C:\x" and "\\server\share"; "C:x" and "\x" fail, as they depend on the current drive or
// directory.
bool nl_absolute(const CString& p) {
    const bool drive = p.GetLength() >= 3 && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
    return drive || (p.GetLength() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/'));
}

// The path with every link resolved, without the "\\?\" prefix; empty when
// it cannot be opened.
CString nl_final_path(const CString& path) {
    // Backup semantics are what lets CreateFileW open a folder, which this must handle as well as
    // files.
    HANDLE h = CreateFileW(win32::to_utf16(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> name(MAX_PATH);
    DWORD n = GetFinalPathNameByHandleW(h, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the result is the size needed, terminator included; on success
    // it excludes the terminator and so stays below the buffer size.
    if (n >= name.size()) {
        name.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= name.size()) return {};
    CString r = win32::from_utf16(name.data(), int(n));
    // The longer prefix is tested first, since the shorter one matches it too:
    // "\\?\UNC\server\share" becomes "\\server\share".
    if (r.Left(8) == "\\\\?\\UNC\\") return "\\\\" + r.Mid(8);
    if (r.Left(4) == "\\\\?\\") return r.Mid(4);
    return r;
}

// Folds ASCII letters only; other characters must match exactly, and the length stays the same.
CString nl_lower(const CString& s) {
    CString r = s;
    for (int i = 0; i < r.GetLength(); ++i)
        if (r[i] >= 'A' && r[i] <= 'Z') r.SetAt(i, char(r[i] - 'A' + 'a'));
    return r;
}

void* nl_load(const CString& path, CString& why) {
    // The library's own folder comes first for what it needs in turn; that
    // search takes the folder from a path of "\" separators only.
    std::wstring wide = win32::to_utf16(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    HMODULE m = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m) why = win32::error_text(GetLastError());
    return reinterpret_cast<void*>(m);
}

} // namespace

CString native_library::check(const CString& path) {
    if (path.IsEmpty() || !nl_absolute(path)) return "not an absolute path";
    // The wide path goes to Windows as a C string, which would end at an embedded zero.
    if (path.view().find('\0') != std::string_view::npos) return "not a file name";
    file_refusal refused;
    uint64_t size = 0;
    const int fd = open_input(path, &refused, &size);
    if (fd < 0) {
        if (refused.why == file_refusal::not_regular) return "not a regular file";
        return refused.detail.IsEmpty() ? CString(std::strerror(ENOENT)) : refused.detail;
    }
    const CString why = nl_check_pe(fd, size);
    close_descriptor(fd);
    return why;
}

void* native_library::open(const CString& path, CString* error_text) {
    CString why = check(path);
    // The loader writes its own failure into the same text, so the caller gets one reason
    // whichever step refused.
    void* lib = why.IsEmpty() ? nl_load(path, why) : nullptr;
    if (!lib && error_text) *error_text = why;
    return lib;
}

CString native_library::check_in_folder(const CString& path, const CString& folder, CString* resolved) {
    CString why = check(path);
    if (!why.IsEmpty()) return why;
    if (folder.IsEmpty() || !nl_absolute(folder)) return "no module folder";
    CString root = nl_final_path(folder);
    if (root.IsEmpty()) return CString::Formatted("the module folder %s does not exist", folder.c_str());
    const CString file = nl_final_path(path);
    if (file.IsEmpty()) return win32::error_text(GetLastError());
    // The closing separator keeps "C:\mods" from matching "C:\mods2\a.dll"; a drive root already
    // ends in one.
    if (root.Right(1) != "\\") root += "\\";
    // Names differ in case only as spellings of one file.
    if (file.GetLength() <= root.GetLength() || nl_lower(file.Left(root.GetLength())) != nl_lower(root))
        return "not inside the module folder";
    // Written on success only; a refusal leaves the caller's text untouched.
    if (resolved) *resolved = file;
    return {};
}

void* native_library::open_in_folder(const CString& path, const CString& folder, CString* error_text) {
    CString resolved;
    CString why = check_in_folder(path, folder, &resolved);
    // Loads the resolved path that was compared with the folder, not the spelling the caller
    // passed.
    void* lib = why.IsEmpty() ? nl_load(resolved, why) : nullptr;
    if (!lib && error_text) *error_text = why;
    return lib;
}

void* native_library::open_system(const char* name, CString* error_text) {
    HMODULE m = nullptr;
    // A name with a separator would be taken as a path, so it is refused; the flag limits the
    // search to the system folder.
    if (name && !std::strchr(name, '/') && !std::strchr(name, '\\'))
        m = LoadLibraryExW(win32::to_utf16(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m && error_text) *error_text = name ? win32::error_text(GetLastError()) : CString("not a library name");
    return reinterpret_cast<void*>(m);
}

void* native_library::symbol(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void native_library::close(void* library) {
    // Windows counts loads of a module, so this gives back one load and unmaps the library only
    // with the last.
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

// Works on bytes the caller has already read; fewer than four never match.
bool native_library::is_foreign_image(const uint8_t* head, size_t size) {
    return size >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
}

const char* native_library::foreign_system() { return "Linux"; }
const char* native_library::foreign_extension() { return "so"; }
const char* native_library::own_extension() { return "dll"; }

} // namespace qv
