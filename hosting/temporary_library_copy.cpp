/*
 * Copies a library file into a folder under a name built from its base name, the process id and a
 * running number. make opens the source first, tries up to 100 names until one can be created,
 * then moves the bytes between the two descriptors. A failure returns an empty path, and a partly
 * written copy is removed.
 */
#include "hosting/temporary_library_copy.h"

#include "framework/os.h"
#include "framework/os_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<unsigned> copies_made{0};

bool copy_bytes(int from, int to) {
    char buf[65536];
    for (;;) {
        const ptrdiff_t n = qv::read_descriptor(from, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        // One write may take fewer bytes than asked, so the rest is offered again until the block
        // is out.
        for (ptrdiff_t done = 0; done < n;) {
            const ptrdiff_t w = qv::write_descriptor(to, buf + done, static_cast<size_t>(n - done));
            if (w <= 0) return false;
            done += w;
        }
    }
}

} // namespace

CString temporary_library_copy::make(const CString& source, const CString& folder, CString* why) {
    CString base = source.Mid(source.ReverseFind(qv::native_separator) + 1);
    // A dot at position 0 does not start an extension: reverb.dll becomes reverb, while .dll stays
    // whole.
    if (base.ReverseFind('.') > 0) base = base.Left(base.ReverseFind('.'));
    CString dir = folder;
    if (dir.IsEmpty() || dir[dir.GetLength() - 1] != qv::native_separator) dir += qv::native_separator;

    const int in = qv::open_descriptor(source, qv::open_read);
    if (in < 0) {
        if (why) *why = std::strerror(errno);
        return {};
    }
    CString path;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        path = CString::Formatted("%s%s.%ld.%u.tmp", dir.c_str(), base.c_str(), static_cast<long>(qv::current_process_id()),
                                  copies_made.fetch_add(1));
        out = qv::open_descriptor(path, qv::open_write | qv::open_create | qv::open_exclusive | qv::open_no_follow,
                                  0600);
        // Only a name already taken is worth another number; any other error ends the search.
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        if (why) *why = CString("no copy in the module folder: ") + std::strerror(errno);
        qv::close_descriptor(in);
        return {};
    }
    const bool copied = copy_bytes(in, out);
    // Kept now, because the closes below may overwrite the errno of a failed copy.
    const int saved = errno;
    qv::close_descriptor(in);
    if (qv::close_descriptor(out) != 0 || !copied) {
        qv::remove_native(path);
        if (why) *why = CString("no copy in the module folder: ") + std::strerror(copied ? errno : saved);
        return {};
    }
    return path;
}
