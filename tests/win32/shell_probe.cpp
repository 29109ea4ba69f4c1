// shell_probe RECORD VERB FILE: a program the Windows tests register as the
// handler of a verb of a file type of their own (probe_file_type.h). The
// shell starts it for that verb; it appends "VERB|FILE|SHOW" to RECORD,
// SHOW being the show command the shell gave it (-1: none), and ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? size_t(n - 1) : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count != 4) return 2;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    const int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? int(si.wShowWindow) : -1;
    const std::string line = utf8(args[2]) + "|" + utf8(args[3]) + "|" + std::to_string(show) + "\n";
    FILE* f = _wfopen(args[1], L"ab");
    if (!f) return 1;
    std::fputs(line.c_str(), f);
    std::fclose(f);
    return 0;
}
