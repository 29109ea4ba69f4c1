#define NOMINMAX
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include "framework/gui/win32/comdlg_file_dialog.h"
#include "framework/native_library.h"
#include "framework/win32/win32_text.h"

#include <string>
#include <vector>

namespace qv::gui::win32 {
namespace {

using file_name_call = BOOL(WINAPI*)(LPOPENFILENAMEW);
using error_call = DWORD(WINAPI*)();

struct comdlg_calls {
    file_name_call open = nullptr;
    file_name_call save = nullptr;
    error_call error = nullptr;
    CString why; // when they are missing
};

// Loaded at the first dialog rather than imported: a host that never opens
// one never loads the library. Kept once loaded, as the dialogs leave
// their shell components in the process.
const comdlg_calls& calls() {
    static const comdlg_calls c = [] {
        comdlg_calls c;
        void* library = native_library::open_system("comdlg32.dll", &c.why);
        if (!library) {
            c.why = "comdlg32.dll: " + c.why;
            return c;
        }
        c.open = reinterpret_cast<file_name_call>(native_library::symbol(library, "GetOpenFileNameW"));
        c.save = reinterpret_cast<file_name_call>(native_library::symbol(library, "GetSaveFileNameW"));
        c.error = reinterpret_cast<error_call>(native_library::symbol(library, "CommDlgExtendedError"));
        if (!c.open || !c.save || !c.error) c.why = "comdlg32.dll has no file dialogs";
        return c;
    }();
    return c;
}

// Pairs of shown name and patterns, each ending in a zero; the string's own
// zero ends the list.
std::wstring filter_of(const file_dialog_request& r) {
    std::wstring f;
    auto add = [&f](const CString& s) {
        f += qv::win32::to_utf16(s);
        f += L'\0';
    };
    if (!r.patterns.empty()) {
        CString shown, match;
        for (size_t i = 0; i < r.patterns.size(); ++i) {
            shown += (i ? "," : "") + r.patterns[i];
            match += (i ? ";" : "") + r.patterns[i];
        }
        add((r.filter_name.IsEmpty() ? shown : r.filter_name) + " (" + shown + ")");
        add(match);
    }
    add("All Files (*.*)");
    add("*.*");
    return f;
}

// "fxb" of "*.fxb"; empty for a pattern that is no plain extension.
std::wstring default_extension_of(const file_dialog_request& r) {
    if (r.patterns.empty()) return {};
    const CString& p = r.patterns[0];
    if (p.GetLength() < 3 || p.Left(2) != "*.") return {};
    const CString ext = p.Mid(2);
    if (ext.FindOneOf("*?.;") >= 0) return {};
    return qv::win32::to_utf16(ext);
}

DWORD flags_of(const file_dialog_request& r) {
    DWORD f = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!r.open) return f | OFN_OVERWRITEPROMPT;
    // Any name: a folder chooser takes what is typed, existing or not.
    return f | (r.any_name ? OFN_NOVALIDATE : OFN_FILEMUSTEXIST);
}

std::wstring working_folder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring w(n, L'\0');
    const DWORD got = n ? GetCurrentDirectoryW(n, w.data()) : 0;
    w.resize(got < n ? got : 0);
    return w;
}

} // namespace

comdlg_outcome run_comdlg_file_dialog(const file_dialog_request& request, uintptr_t owner, CString& path,
                                      CString& why) {
    path.Empty();
    const comdlg_calls& c = calls();
    if (!c.why.IsEmpty()) {
        why = c.why;
        return comdlg_outcome::failed;
    }
    const std::wstring start = qv::win32::to_utf16(request.start);
    const size_t cut = start.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : start.substr(0, cut + 1);
    const std::wstring name = cut == std::wstring::npos ? start : start.substr(cut + 1);
    // Room for the longest path the system names.
    std::vector<wchar_t> file(32768, L'\0');
    if (name.size() < file.size()) name.copy(file.data(), name.size());
    const std::wstring filter = filter_of(request), title = qv::win32::to_utf16(request.title);
    const std::wstring extension = default_extension_of(request);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = reinterpret_cast<HWND>(owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = flags_of(request);

    // The open dialog moves the process's working folder, which the host
    // may rely on.
    const std::wstring kept = working_folder();
    file_name_call run = request.open ? c.open : c.save;
    BOOL ok = run(&ofn);
    DWORD error = ok ? 0 : c.error();
    if (!ok && error == FNERR_INVALIDFILENAME && file[0]) {
        // A start name the system will not offer: the dialog without it.
        file.assign(file.size(), L'\0');
        ok = run(&ofn);
        error = ok ? 0 : c.error();
    }
    if (!kept.empty()) SetCurrentDirectoryW(kept.c_str());
    if (ok) {
        path = qv::win32::from_utf16(file.data());
        return path.IsEmpty() ? comdlg_outcome::cancelled : comdlg_outcome::chosen;
    }
    if (!error) return comdlg_outcome::cancelled;
    why = CString::Formatted("the system's dialog failed with error 0x%04lx", static_cast<unsigned long>(error));
    return comdlg_outcome::failed;
}

bool is_embedded_window(uintptr_t window) {
    const HWND w = reinterpret_cast<HWND>(window);
    return w && IsWindow(w) && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD);
}

} // namespace qv::gui::win32
