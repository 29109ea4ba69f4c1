#pragma once
// Files written so that nobody ever sees a half-written or rewritten one:
// the bytes go to a new file of a random name beside the target, created
// exclusively and never through a link, which is then renamed over the
// target. A library mapped from the old file keeps its bytes, and a link
// at the target is replaced, not followed. Paths in document form.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>

namespace qv {

// Whether the file at path is a regular file (not reached through a link at
// its last component) holding exactly these bytes.
bool file_holds(const CString& path, const uint8_t* data, size_t size);
// Empty when the target holds the bytes afterwards, else why not (nothing
// is left behind then).
CString replace_file(const CString& path, const uint8_t* data, size_t size);

} // namespace qv
