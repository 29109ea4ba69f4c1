/*
 * Starts other programs without a console window and lets the caller poll for their end. start
 * checks the arguments, finds the program and builds a quoted command line; spawn creates the
 * process and files its handle under the process ID, which is also the number the caller gets.
 * has_ended looks that number up and drops the handle once the process is over. The mutex guards
 * the table of children, so starting and polling may come from different threads.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "framework/process_launcher.h"

#include "framework/os.h"
#include "framework/os_files.h"
#include "framework/win32/command_line_win32.h"
#include "framework/win32/win32_text.h"

#include <map>
#include <mutex>

namespace qv {
namespace {

bool pl_is_file(const CString& path) {
    file_status st;
    // A folder that happens to bear the program's name does not count.
    return status_of(path, st) && st.regular;
}

// The program by its name: a name with a folder as it is, else the first
// folder of PATH holding it (".exe" added to a name without an extension).
// The current folder is not searched: a file planted there never runs.
CString pl_find_program(const CString& name) {
    // A name with a folder or drive is not checked here; if it is missing, CreateProcessW reports
    // it.
    if (name.Find('\\') >= 0 || name.Find(':') >= 0) return name;
    const wchar_t* path = _wgetenv(L"PATH");
    const CString folders = path ? win32::from_utf16(path) : CString();
    // A dot anywhere counts as an extension: tool is tried as tool.exe first, tool.v2 only as it
    // stands.
    const bool bare = name.ReverseFind('.') < 0;
    // For C:\a;C:\b the first entry ends at 4 and the next starts at 5; that one ends at the
    // length, 9, and at becomes 10, which stops the loop.
    for (int at = 0; at <= folders.GetLength();) {
        int end = folders.Find(';', at);
        if (end < 0) end = folders.GetLength();
        CString folder = folders.Mid(at, end - at);
        at = end + 1;
        // Such entries are empty or relative, and would be resolved from the current folder.
        if (folder.IsEmpty() || folder[0] == '.') continue;
        if (folder.Right(1) != "\\") folder += "\\";
        if (bare && pl_is_file(folder + name + ".exe")) return folder + name + ".exe";
        if (pl_is_file(folder + name)) return folder + name;
    }
    return {};
}

HANDLE pl_null_handle(bool write) {
    // The handle must be inheritable, or it could not be named in the child's handle list. The
    // caller closes it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       OPEN_EXISTING, 0, nullptr);
}

class win32_launcher : public process_launcher {
public:
    int64_t start(const std::vector<std::string>& argv, const std::string& working_folder,
                  std::string& error) override {
        // In every refusal the answer is 0 and error holds the reason.
        if (argv.empty() || argv[0].empty()) {
            error = "no program named";
            return 0;
        }
        // The conversions below go through c_str(), which would silently cut an argument at a NUL.
        for (const std::string& a : argv)
            if (a.find('\0') != std::string::npos) {
                error = "an argument holds a NUL byte";
                return 0;
            }
        if (working_folder.find('\0') != std::string::npos) {
            error = "the folder name holds a NUL byte";
            return 0;
        }
        const CString program = pl_find_program(native_path(CString(argv[0].c_str())));
        if (program.IsEmpty()) {
            error = "not found on the search path";
            return 0;
        }
        std::wstring line;
        // The child sees the full path found, not the name the caller gave, as its first argument.
        win32::append_quoted_argument(line, win32::to_utf16(program));
        for (size_t i = 1; i < argv.size(); ++i) win32::append_quoted_argument(line, win32::to_utf16(CString(argv[i].c_str())));
        return spawn(program, line, working_folder, error);
    }

    bool has_ended(int64_t child) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = children_.find(child);
        // An unknown number counts as ended, so asking again after a true answer gives true again.
        if (it == children_.end()) return true;
        // A timeout of 0 only looks at the state and never blocks while the mutex is held.
        if (WaitForSingleObject(it->second, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(it->second);
        children_.erase(it);
        return true;
    }

private:
    // The child gets the null device as its standard streams and inherits
    // no other handle of the host.
    int64_t spawn(const CString& program, std::wstring& line, const std::string& working_folder, std::string& error) {
        HANDLE in = pl_null_handle(false), out = pl_null_handle(true);
        // The attribute list keeps a pointer to this array, so it has to live until the list is
        // deleted. Standard output and error share the second handle.
        HANDLE handles[2] = {in, out};
        SIZE_T size = 0;
        // This call is meant to fail: it only reports how many bytes the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> block(size);
        auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(block.data());
        STARTUPINFOEXW si{};
        si.StartupInfo.cb = sizeof si;
        si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        si.StartupInfo.hStdInput = in;
        si.StartupInfo.hStdOutput = si.StartupInfo.hStdError = out;
        PROCESS_INFORMATION pi{};
        const std::wstring folder = working_folder.empty() ? std::wstring()
                                                           : win32::to_utf16(native_path(CString(working_folder.c_str())));
        bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                       InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                       UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                 sizeof handles, nullptr, nullptr);
        if (started) {
            si.lpAttributeList = attributes;
            // CreateProcessW may write into the command line, hence the mutable buffer. Naming the
            // program separately keeps it from guessing where a path with spaces ends. Inheritance
            // must be on for the handle list to work. A null folder means the host's current one.
            started = CreateProcessW(win32::to_utf16(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                     folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi);
            DeleteProcThreadAttributeList(attributes);
        }
        // Taken before the handles are closed, since those calls can replace the error.
        const DWORD failure = started ? 0 : GetLastError();
        // The child has its own inherited copies by now, so the host's can go.
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (!started) {
            error = win32::error_text(failure).str();
            return 0;
        }
        CloseHandle(pi.hThread);
        std::lock_guard<std::mutex> lock(mutex_);
        // While this handle is open the system does not reuse the process ID, so a key cannot come
        // to mean another process before has_ended erases it.
        children_[int64_t(pi.dwProcessId)] = pi.hProcess;
        return int64_t(pi.dwProcessId);
    }

    std::mutex mutex_;
    std::map<int64_t, HANDLE> children_;
};

} // namespace

process_launcher& os_process_launcher() {
    // Created at the first call; C++ makes that initialization happen once even if threads race
    // for it.
    static win32_launcher launcher;
    return launcher;
}

} // namespace qv
