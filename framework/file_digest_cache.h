#pragma once
// Files read whole, kept for the life of the process by their identity
// (device, inode, size, change and modification times): every instance of
// a plug-in reads its patch file, and while the file stays as it was only
// the first pays for reading and hashing it. A file up to kept_bytes_limit
// keeps its bytes and digest, a larger one its digest only. Any thread.

#include "framework/CFile.h"
#include "framework/CString.h"
#include "framework/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

struct kept_file {
    std::shared_ptr<const byte_buffer> bytes; // none for a larger file
    CString digest;                           // SHA-256, lower-case hexadecimal; empty: nothing kept
};

inline constexpr uint64_t kept_bytes_limit = 16u << 20;

// What was kept of the file whose identity is id now; empty when nothing.
kept_file find_kept_file(const file_identity& id);

// The digest of bytes just read whole from a file whose identity was
// before when the reading began and after when it ended. The reading is
// kept only when both agree; a digest kept for that identity is answered
// without hashing again.
CString keep_file(const file_identity& before, const file_identity& after, std::shared_ptr<const byte_buffer> bytes);

// How many digests were computed rather than found (tests).
uint64_t file_digests_computed();

} // namespace qv
