#pragma once
// The one way a file from outside is opened for reading. A patch may name
// any path, and a FIFO or a device there would block the reader (and the
// host with it) or never end, so:
//   - the name is looked at first, and anything that is not a regular file
//     is refused without being opened;
//   - the file is then opened without blocking (O_NONBLOCK, O_NOCTTY), and
//     the decision is made on what was opened (fstat of the descriptor),
//     so a name swapped in between cannot slip through;
//   - only then are reads blocking, as for any regular file.
// Every refusal says why, naming the file, so readers can pass it on.
// Paths are document paths (Windows separators allowed). Any thread.

#include "framework/CString.h"

#include <cstdint>
#include <cstdio>

namespace qv {

// Why a file was not read, and which file; empty when nothing was refused.
struct file_refusal {
    enum reason : uint8_t {
        none,
        missing,     // nothing of that name
        not_regular, // a folder, FIFO, device or socket
        unreadable,  // the system refused it (detail: its reason)
        too_large,   // beyond a bound of input_bounds.h (detail: size and bound)
        unusable,    // read, but not what it should be (detail: what is wrong)
    };

    reason why = none;
    CString path;
    CString detail;

    explicit operator bool() const { return why != none; }
    // "PATH: not a regular file", "PATH: no such file", "PATH: DETAIL",
    // the path in the running system's form.
    CString text() const;
    // The same without the path when it is the name the reader was given
    // ("not a regular file").
    CString text_for(const CString& name) const;

    static file_refusal too_large_file(const CString& path, uint64_t size, uint64_t limit);
    static file_refusal unusable_file(const CString& path, const CString& what);
};

// A descriptor open for reading on a regular file, or -1 with *refusal
// set. *size gets the file's size.
int open_input(const CString& path, file_refusal* refusal = nullptr, uint64_t* size = nullptr);
// The same as a stream ("rb"), for readers written against stdio.
std::FILE* open_input_stream(const CString& path, file_refusal* refusal = nullptr, uint64_t* size = nullptr);
// True when open_input would open it (it is opened and closed again).
bool input_file_exists(const CString& path);
// What open_input would refuse, looking at the name only (nothing is
// opened): missing, not_regular, or none.
file_refusal::reason probe_input(const CString& path);

} // namespace qv
