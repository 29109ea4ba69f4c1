#pragma once
// A copy of a plug-in library to load instead of the library itself (so the
// file can be replaced while the copy is in use): a file of a new name in
// the module folder, created exclusively (never through a link, never over
// an existing file) and readable by its owner only. UI thread.

#include "framework/CString.h"

class temporary_library_copy {
public:
    // Native paths. The copy's path, or empty with the reason in why.
    static CString make(const CString& source, const CString& folder, CString* why);
};
