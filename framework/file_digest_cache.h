#pragma once
// The SHA-256 of a file read whole, kept for the life of the process by
// the file's identity (device, inode, size, change and modification
// times): every instance of a plug-in reads its patch file, and only the
// first pays for hashing it while the file stays as it was. Any thread.

#include "framework/CFile.h"
#include "framework/CString.h"

#include <cstddef>
#include <cstdint>

namespace qv {

// The digest (lower-case hexadecimal) of the bytes just read whole from a
// file whose identity was before when the reading began and after when it
// ended. Taken from the cache only when both agree with a file hashed
// earlier; kept there only when both agree with each other.
CString file_digest(const file_identity& before, const file_identity& after, const uint8_t* data, size_t size);

// How many digests were computed rather than found (tests).
uint64_t file_digests_computed();

} // namespace qv
