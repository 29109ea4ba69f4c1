#pragma once
// What the Windows sources share: texts between our UTF-8 and the system's
// UTF-16, and the system's error codes as errno values and as texts. Only
// Windows sources include it (after <windows.h>). Any thread.

#include "framework/CString.h"

#include <string>

namespace qv::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(const CString& text);
CString from_utf16(const wchar_t* text, int length = -1);

// The errno value closest to a GetLastError code.
int errno_of(unsigned long error);
// Sets errno from GetLastError; answers false, for "return fail();".
bool set_errno_from_last_error();
// The system's text of an error code, without its line end.
CString error_text(unsigned long error);

} // namespace qv::win32
