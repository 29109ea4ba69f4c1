/*
 * Compares a file with a block of bytes, or replaces it by writing a temporary file beside it and
 * renaming that over the target. Both public functions turn the path into native form first, and
 * each closes the descriptor it opened; they share no state. In a replacement the order write,
 * close, rename matters: the target's name changes only after every byte was accepted and the
 * close succeeded.
 */
#include "framework/replacing_file.h"

#include "framework/os.h"
#include "framework/os_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// A short write only advances done, and the loop goes on with the rest. A result of zero counts as
// failure, since trying again might never end; a size of 0 succeeds without any call.
bool rf_write_all(int fd, const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ptrdiff_t n = write_descriptor(fd, data + done, size - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file ending before size bytes have come is a failure here, not a short success.
bool rf_read_all(int fd, uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ptrdiff_t n = read_descriptor(fd, data + done, size - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

CString rf_random_suffix() {
    return CString::Formatted(".%016llx.tmp", static_cast<unsigned long long>(unpredictable_number()));
}

} // namespace

bool file_holds(const CString& path, const uint8_t* data, size_t size) {
    const int fd = open_descriptor(native_path(path), open_read | open_no_follow | open_no_block);
    if (fd < 0) return false;
    file_status st;
    // The length is compared before any content, so a file of another size is refused without
    // reading it. For size 0 the loop below does nothing and an empty regular file matches.
    bool same = status_of(fd, st) && st.regular && st.size == size;
    // Piece by piece: no copy of a large file is made, and the first
    // difference ends the reading.
    uint8_t piece[64 * 1024];
    for (size_t done = 0; same && done < size;) {
        const size_t n = std::min(sizeof piece, size - done);
        same = rf_read_all(fd, piece, n) && std::memcmp(piece, data + done, n) == 0;
        done += n;
    }
    close_descriptor(fd);
    return same;
}

CString replace_file(const CString& path, const uint8_t* data, size_t size) {
    const CString target = native_path(path);
    CString temporary;
    int fd = -1;
    // Only a name that is already taken leads to another try with a new suffix, at most 16 in all;
    // any other error ends the loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + rf_random_suffix();
        fd = open_descriptor(temporary, open_write | open_create | open_exclusive | open_no_follow);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return std::strerror(errno);
    const bool written = rf_write_all(fd, data, size);
    // Taken before the close, which may set errno itself, so that a failed write is reported with
    // its own reason.
    const int saved = errno;
    if (close_descriptor(fd) != 0 || !written) {
        remove_native(temporary);
        return std::strerror(written ? errno : saved);
    }
    if (!rename_native(temporary, target)) {
        // The removal may change errno, so the reason for the failed rename is taken first.
        const int failed = errno;
        remove_native(temporary);
        return std::strerror(failed);
    }
    return CString();
}

} // namespace qv
