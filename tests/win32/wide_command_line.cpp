/*
 * Builds one command line with the program's own path quoted in front, so the child finds its
 * arguments from index 1 on, then runs it and waits. A child that itself exits with -1 looks like
 * a failed start.
 */
#include <windows.h>

#include "wide_command_line.h"

#include "framework/win32/command_line_win32.h"
#include "framework/win32/win32_text.h"

namespace qv::test {

int run_with_wide_command_line(const std::string& program, const std::vector<std::string>& arguments) {
    const std::wstring file = qv::win32::to_utf16(program.c_str());
    std::wstring line;
    qv::win32::append_quoted_argument(line, file);
    for (const std::string& a : arguments)
        qv::win32::append_quoted_argument(line, qv::win32::to_utf16(a.c_str()));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                        &child))
        return -1;
    CloseHandle(child.hThread);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(child.hProcess, &code)) {
        TerminateProcess(child.hProcess, 1);
        code = DWORD(-1);
    }
    CloseHandle(child.hProcess);
    return int(code);
}

} // namespace qv::test
