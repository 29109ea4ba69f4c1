#pragma once
// Free helpers used by every subsystem: four-character codes, flag bits,
// sample/millisecond conversions, number texts, paths and byte order.
// All are reentrant.

#include "framework/CString.h"

#include <cstdint>
#include <string>

int32_t fourcc_to_int(const char* four);
int32_t text_to_fourcc(const CString& text);
CString int_to_fourcc(int32_t code);
constexpr int32_t fourcc(const char (&s)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(s[3])));
}
// A three-letter id ("ppc") packs with a zero last byte.
constexpr int32_t fourcc(const char (&s)[4]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8));
}

bool set_bits(uint32_t& word, uint32_t mask, bool on);
bool datatypes_compatible(int a, int b);
int samples_to_ms(int samples, int sample_rate);
int ms_to_samples(int ms, int sample_rate);
void swap_bytes32(void* words, int count);
bool is_denormal(float f);
CString event_kind_name(int kind);

double text_to_double(const CString& text);
int32_t text_to_int(const CString& text, int radix = 10);
CString int_to_text(int32_t v);
CString double_to_text(double v);
CString float_to_text(float v, int decimals);
CString underscores_to_spaces(const CString& text);
CString capitalise_first(const CString& text);
int ansi_to_utf16(const CString& text, char16_t* buffer, int capacity);
void copy_text_to_buffer(const CString& text, char* buffer, int size);
std::string cstring_to_std_string(const CString& text);
CString std_string_to_cstring(const std::string& text);

// True when path names a regular file that opens for reading, asked the
// way every reader opens (framework/input_file.h): a FIFO or a device is
// never opened.
bool file_exists(const CString& path);
CString file_extension(const CString& path);
CString strip_extension(const CString& path);
CString file_name_from_path(const CString& path);
void split_path(const CString& path, CString& name, CString& folder, CString& extension);
CString combine_path(const CString& folder, const CString& file);
