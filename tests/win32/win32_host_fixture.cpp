/*
 * Opens plain popup windows on the calling thread, paints each in one colour, reads pixels back
 * and injects mouse and keyboard input. The colour travels in the window's GWLP_USERDATA slot:
 * colour_window stores it and host_proc reads it while painting. Passive windows are listed in
 * windows_ and destroyed with the host, while the one kept window is never listed and outlives it.
 * Each pixel reader ends in read_dc. Injected input reaches the windows made here only once their
 * messages are dispatched, which pump does.
 */
#include <windows.h>

#include "win32_host_fixture.h"

#include <algorithm>

namespace qv::gui::test {

namespace {

const wchar_t host_class[] = L"QvTestHostWindow";

LRESULT CALLBACK host_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        const COLORREF c = COLORREF(GetWindowLongPtrW(w, GWLP_USERDATA));
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    }
    // Claims the erase as done, since WM_PAINT fills the update area itself.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(w, message, wp, lp);
}

HWND hwnd(uintptr_t w) {
    return reinterpret_cast<HWND>(w);
}

// Copies through a DIB section so that the pixels can be read from plain memory. If the section or
// the blit fails, the picture keeps size 0 x 0 and no pixels, so callers must check before using
// at().
win32_picture read_dc(HDC from, int x, int y, int width, int height) {
    win32_picture p;
    HDC mem = CreateCompatibleDC(from);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height puts the top row first, as at() expects: with width 4, pixel (1, 2) is
    // element 9.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section) {
        HGDIOBJ old = SelectObject(mem, section);
        if (BitBlt(mem, 0, 0, width, height, from, x, y, SRCCOPY)) {
            // GDI may batch the blit, so it is flushed before the bits are read directly.
            GdiFlush();
            const auto* px = static_cast<const uint32_t*>(bits);
            p.width = width;
            p.height = height;
            p.pixels.resize(size_t(width) * size_t(height));
            for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = px[i] & 0xFFFFFF;
        }
        SelectObject(mem, old);
        DeleteObject(section);
    }
    DeleteDC(mem);
    return p;
}

void send_mouse(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.mouseData = data;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

void send_key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

} // namespace

// A second host's registration fails because the class already exists, and the result is ignored
// because the first one still serves.
win32_host::win32_host() {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = host_proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    c.lpszClassName = host_class;
    RegisterClassExW(&c);
}

win32_host::~win32_host() {
    for (uintptr_t w : windows_) DestroyWindow(hwnd(w));
    pump();
}

namespace {

HWND new_host_window(int x, int y, int width, int height) {
    // As hosts make their editor windows: the children clipped out of its paint.
    return CreateWindowExW(0, host_class, L"host", WS_POPUP | WS_CLIPCHILDREN, x, y, width, height, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// COLORREF keeps red in the low byte, so 0x112233 is stored as 0x332211. UpdateWindow then paints
// at once instead of waiting for the queue.
void colour_window(HWND w, uint32_t colour) {
    SetWindowLongPtrW(w, GWLP_USERDATA,
                      LONG_PTR(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)));
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
}

HWND& kept_window() {
    static HWND w = nullptr;
    return w;
}

} // namespace

uintptr_t win32_host::make_window(int x, int y, int width, int height, uint32_t colour) {
    HWND& kept = kept_window();
    if (!kept || !IsWindow(kept)) {
        kept = new_host_window(x, y, width, height);
        if (!kept) return 0;
        ShowWindow(kept, SW_SHOW);
    } else {
        SetWindowPos(kept, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
    }
    SetForegroundWindow(kept);
    SetFocus(kept);
    colour_window(kept, colour);
    pump();
    return uintptr_t(kept);
}

uintptr_t win32_host::make_passive_window(int x, int y, int width, int height, uint32_t colour) {
    HWND w = new_host_window(x, y, width, height);
    if (!w) return 0;
    ShowWindow(w, SW_SHOWNA);
    colour_window(w, colour);
    windows_.push_back(uintptr_t(w));
    pump();
    return uintptr_t(w);
}

void win32_host::destroy_window(uintptr_t w) {
    // Unlisted handles are ignored, which keeps the shared window alive and makes a repeated call
    // for the same handle do nothing.
    if (std::find(windows_.begin(), windows_.end(), w) == windows_.end()) return;
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    DestroyWindow(hwnd(w));
    pump();
}

void win32_host::pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

win32_picture win32_host::read(uintptr_t w, int x, int y, int width, int height) {
    HDC dc = GetDC(hwnd(w));
    win32_picture p = read_dc(dc, x, y, width, height);
    ReleaseDC(hwnd(w), dc);
    return p;
}

win32_picture win32_host::read_screen(int x, int y, int width, int height) {
    HDC dc = GetDC(nullptr);
    win32_picture p = read_dc(dc, x, y, width, height);
    ReleaseDC(nullptr, dc);
    return p;
}

win32_picture win32_host::print_client(uintptr_t w, int width, int height) {
    win32_picture p;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    HBITMAP b = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, b);
    SendMessageW(hwnd(w), WM_PRINTCLIENT, WPARAM(mem), PRF_CLIENT);
    p = read_dc(mem, 0, 0, width, height);
    SelectObject(mem, old);
    DeleteObject(b);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

// Setting the capture takes it from its holder, and releasing it leaves no window with it. Without
// a kept window the capture is only released.
void win32_host::take_capture() {
    if (kept_window()) SetCapture(kept_window());
    ReleaseCapture();
}

int win32_host::children_of(uintptr_t w) {
    int n = 0;
    for (HWND c = GetWindow(hwnd(w), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
}

bool win32_host::is_visible(uintptr_t w) {
    return IsWindowVisible(hwnd(w)) != 0;
}

bool win32_host::screen_rect(uintptr_t w, int out[4]) {
    RECT r;
    if (!GetWindowRect(hwnd(w), &r)) return false;
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.right;
    out[3] = r.bottom;
    return true;
}

void win32_host::move(int x, int y) {
    // Absolute moves are in 65536ths of the screen: the least that lands on the pixel.
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Rounds up: at width 1920, x = 100 gives 3414, which maps back to 100, while 3413 would map
    // to 99. The 64-bit product avoids overflow.
    send_mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, LONG((x * 65536LL + w - 1) / w),
               LONG((y * 65536LL + h - 1) / h));
}

void win32_host::button(int b, bool down) {
    const DWORD flags = b == 2 ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                               : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
    send_mouse(flags);
}

void win32_host::click(int x, int y, int b) {
    move(x, y);
    button(b, true);
    button(b, false);
}

void win32_host::wheel(int notches) {
    // Negative notches wrap in the DWORD and are read back as signed: -1 is sent as 0xFFFFFF88,
    // which is -120.
    send_mouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(notches * WHEEL_DELTA));
}

void win32_host::key(unsigned vk, bool shift) {
    if (shift) send_key(VK_SHIFT, false);
    send_key(WORD(vk), false);
    send_key(WORD(vk), true);
    if (shift) send_key(VK_SHIFT, true);
}

} // namespace qv::gui::test
