/*
 * Looks up and appends digests in a text file in the user's settings folder. The digest asked for
 * and each line read go through the same normalisation, so letter case makes no difference in the
 * comparison. Nothing is kept in memory: every question opens and reads the file again, so an edit
 * to the list counts from the next call on.
 */
#include "framework/trusted_patches.h"

#include "framework/input_file.h"
#include "framework/os.h"
#include "framework/os_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {
namespace {

// A list longer than this is not a list of digests.
constexpr long max_list_bytes = 4 * 1024 * 1024;

// Gives the digest in lower case, or an empty string unless it is exactly 64 hexadecimal digits.
// Upper case is converted before the check, so the check sees one form only.
CString normalised(const CString& hex) {
    std::string s = hex.str();
    if (s.size() != 64) return {};
    for (char& c : s) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    }
    return CString(s);
}

CString list_in(const CString& folder) {
    return folder + CString(native_separator, 1) + "trusted-patches";
}

bool list_holds(const CString& file, const CString& digest) {
    // A FIFO or device there holds no digest, and must not block the host.
    std::FILE* f = open_input_stream(file);
    if (!f) return false;
    bool found = false;
    long read = 0;
    char line[256];
    // The count is tested before each read, so the search ends soon after 4 MiB and a digest
    // further down is not found.
    while (!found && read < max_list_bytes && std::fgets(line, sizeof line, f)) {
        const size_t n = std::strlen(line);
        read += static_cast<long>(n);
        std::string s(line, n);
        // A digest followed by "\r\n" has 66 characters and is cut back to 64. Blanks in front
        // stay, so an indented digest does not match.
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
            s.pop_back();
        found = normalised(CString(s)) == digest;
    }
    std::fclose(f);
    return found;
}

} // namespace

CString trusted_patches_file() {
    const CString folder = user_settings_folder("corvalune");
    return folder.IsEmpty() ? CString() : list_in(folder);
}

// The digest must be known to be non-empty before list_holds() runs: a blank or comment line also
// normalises to an empty string and would equal an empty digest.
bool is_patch_trusted(const CString& sha256_hex) {
    const CString digest = normalised(sha256_hex);
    const CString file = trusted_patches_file();
    return !digest.IsEmpty() && !file.IsEmpty() && list_holds(file, digest);
}

bool trust_patch(const CString& sha256_hex, CString* error) {
    auto fail = [error](const CString& why) {
        if (error) *error = why;
        return false;
    };
    const CString digest = normalised(sha256_hex);
    if (digest.IsEmpty()) return fail("not a SHA-256 digest");
    CString why_none;
    const CString folder = user_settings_folder("corvalune", &why_none);
    if (folder.IsEmpty()) return fail(why_none);
    const CString file = list_in(folder);
    // A digest already listed is a success without touching the folder or the file, so repeated
    // calls add no duplicates.
    if (list_holds(file, digest)) return true;
    // The parent is made first, for a user who has no settings folder at all. Its result is not
    // looked at, as the creation of the folder itself decides. With a cut of 0 the parent is the
    // root and needs no making.
    const int cut = folder.ReverseFind(native_separator);
    if (cut > 0) create_folder(folder.Left(cut));
    if (!create_folder(folder)) return fail("cannot make the folder " + folder);
    const int fd = open_descriptor(native_path(file), open_write | open_create | open_append);
    if (fd < 0) return fail(file + ": " + std::strerror(errno));
    const CString line = digest + "\n";
    // The digest and its line end, 65 bytes, go out in one call, and a short write counts as
    // failure.
    const bool ok = write_descriptor(fd, line.c_str(), size_t(line.GetLength())) == line.GetLength();
    // The close stands first in the condition so that the descriptor is released even when the
    // write failed.
    if (close_descriptor(fd) != 0 || !ok) return fail(file + ": cannot write");
    return true;
}

} // namespace qv
