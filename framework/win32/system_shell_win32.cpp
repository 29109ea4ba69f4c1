#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "framework/system_shell.h"

#include "framework/win32/win32_text.h"

#include <cstdint>

namespace qv {
namespace {

class windows_shell : public system_shell {
public:
    bool execute(const CString& verb, const CString& path, int show_command, CString& error) override {
        // Shell extensions a verb reaches may be COM objects; a thread the
        // host started COM on keeps its own apartment.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const std::wstring wide_verb = win32::to_utf16(verb), wide_path = win32::to_utf16(path);
        SetLastError(ERROR_SUCCESS);
        const auto answer =
            reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, verb.IsEmpty() ? nullptr : wide_verb.c_str(),
                                                     wide_path.c_str(), nullptr, nullptr, show_command));
        const DWORD why = GetLastError();
        if (SUCCEEDED(com)) CoUninitialize();
        if (answer > 32) return true;
        // The answer's own codes (below 33) are not the system's errors.
        error = why != ERROR_SUCCESS ? win32::error_text(why)
                                     : CString::Formatted("the shell answered %d", int(answer));
        return false;
    }
};

} // namespace

system_shell* os_system_shell() {
    static windows_shell shell;
    return &shell;
}

} // namespace qv
