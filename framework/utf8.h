#pragma once
// The UTF-8 encoder shared by CString and the patch tool's JSON reader, and
// the decoder behind CString::to_utf16.

#include <string>

// Appends the bytes of one code point, at most 0x10FFFF.
void append_utf8(std::string& out, unsigned code_point);

// The UTF-16 units of length UTF-8 bytes, handed to sink in pieces of at
// most 64 without allocating (the audio thread sends texts). Invalid bytes
// become U+FFFD.
using utf16_sink = void (*)(void* context, const char16_t* units, int count);
void each_utf16(const char* bytes, int length, utf16_sink sink, void* context);
