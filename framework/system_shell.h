#pragma once
// The system's shell, which opens a document or folder with a verb, where
// the system has one (Windows). An interface, so callers can be tested
// with a recording double. Where there is none (Linux) callers start an
// opener program themselves (process_launcher.h). UI thread only: the
// shell may take its time and may show windows of its own.

#include "framework/CString.h"

namespace qv {

// The show command of a window the shell opens for the document.
inline constexpr int shell_show_maximized = 3;

class system_shell {
public:
    virtual ~system_shell() = default;

    // Hands the file or folder at path (absolute, this system's form) to
    // the shell with the verb ("open", "print", ...; empty for the file's
    // default action), no parameters, no working folder and no owner
    // window. False with the shell's reason in error.
    virtual bool execute(const CString& verb, const CString& path, int show_command, CString& error) = 0;
};

// Windows: ShellExecuteW, COM started on the calling thread for the call
// when nobody had. Linux: none (null).
system_shell* os_system_shell();

} // namespace qv
