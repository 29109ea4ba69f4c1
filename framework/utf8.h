#pragma once
// The UTF-8 encoder shared by CString and the patch tool's JSON reader.

#include <string>

// Appends the bytes of one code point, at most 0x10FFFF.
void append_utf8(std::string& out, unsigned code_point);
