#pragma once
// std::filesystem paths from and to the system's UTF-8 texts. Narrow names
// would mean the ANSI code page on Windows (and throw on names it cannot
// hold); on Linux both forms are the same bytes. Any thread.

#include "framework/CString.h"

#include <filesystem>
#include <string>

namespace qv {

inline std::filesystem::path utf8_path(const char* text) {
    return std::filesystem::path(reinterpret_cast<const char8_t*>(text));
}
inline std::filesystem::path utf8_path(const CString& text) { return utf8_path(text.c_str()); }
inline std::filesystem::path utf8_path(const std::string& text) { return utf8_path(text.c_str()); }

inline std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace qv
