// The editor window on Windows: a child window of one colour inside the
// host's, of a class of this library's own.
#include <windows.h>

#include "../editor_window.h"

namespace {

// Paints a child window in a single colour inside a window the host supplies. The opening call
// registers the window class, creates the child and stores the colour in the window's user data,
// where the paint handler reads it back. The handle is kept as an integer, zero meaning no window
// is open.
const wchar_t editor_class[] = L"QvNestedTestEditor";

LRESULT CALLBACK editor_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        const DWORD rgb = DWORD(GetWindowLongPtrW(w, GWLP_USERDATA));
        // The stored value holds red in its high byte, the reverse of a COLORREF: 0x204060 gives
        // red 0x20, green 0x40, blue 0x60.
        HBRUSH b = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    }
    // Claiming the erase as done avoids a flash of background before WM_PAINT fills the area.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(w, message, wp, lp);
}

HINSTANCE own_module() {
    HMODULE m = nullptr;
    // Looking up by an address in this code finds the library itself, not the host's executable;
    // the reference count stays as it was, so nothing needs freeing.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&editor_proc), &m);
    return m;
}

} // namespace

bool editor_window::open(uintptr_t parent, int width, int height, unsigned long rgb) {
    close();
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = editor_proc;
    c.hInstance = own_module();
    c.lpszClassName = editor_class;
    RegisterClassExW(&c); // once; later calls find it there
    HWND w = CreateWindowExW(0, editor_class, L"", WS_CHILD | WS_VISIBLE, 0, 0, width > 0 ? width : 20,
                             height > 0 ? height : 20, reinterpret_cast<HWND>(parent), nullptr, own_module(),
                             nullptr);
    if (!w) return false;
    SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(rgb));
    // The window is created visible before its colour is stored, so it is invalidated and painted
    // again at once.
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    window_ = reinterpret_cast<uintptr_t>(w);
    return true;
}

void editor_window::close() {
    if (!window_) return;
    DestroyWindow(reinterpret_cast<HWND>(window_));
    window_ = 0;
}
