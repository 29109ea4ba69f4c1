/*
 * Reduces a name to its last component, then checks that and completes its extension.
 */
#include "engine/output_file_name.h"

#include "engine/helpers.h"

#include <string_view>

CString confine_output_name(const CString& name, const CString& kind) {
    std::string_view v = name.view();
    if (v.find('\0') != std::string_view::npos) return CString();
    const size_t slash = v.find_last_of("/\\");
    if (slash != std::string_view::npos) v.remove_prefix(slash + 1);
    if (v.empty() || v == "." || v == ".." || v.find(':') != std::string_view::npos) return CString();
    CString plain(v);
    // With kind wav, take.WAV stays as it is and take.mp3 becomes take.mp3.wav.
    if (file_extension(plain).CompareNoCase(kind.c_str()) != 0) plain += CString(".") + kind;
    return plain;
}
