#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include "framework/program_arguments.h"
#include "framework/win32/win32_text.h"

namespace qv {

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        // Nothing better to go on than what the C runtime made.
        if (argc < 1) return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(win32::from_utf16(wide[i]).str());
    LocalFree(wide);
    return out;
}

} // namespace qv
