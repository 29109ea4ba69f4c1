#pragma once
// Every window and GDI object of the Windows display and text engine is
// made and freed here: it counts what lives and records the handles made,
// as the system's own counts (GetGuiResources) answer 0 under Wine.
// win32_display.h answers the counts and records. Windows sources only
// (after <windows.h>). Any thread.

#include <windows.h>

namespace qv::gui::win32 {

class handle_ledger {
public:
    static HWND create_window(DWORD ex_style, const wchar_t* class_name, DWORD style, int x, int y, int width,
                              int height, HWND parent);
    // From the window's WM_NCDESTROY: however it went, with its parent too.
    static void window_gone(HWND window);
    static HDC create_memory_dc();
    static void delete_dc(HDC dc);
    static HFONT create_font(const LOGFONTW& font);
    // A top-down 32-bit section; bits gets its pixels.
    static HBITMAP create_section(int width, int height, void** bits);
    static void delete_object(HGDIOBJ object);
    // The module of this copy of the library.
    static HINSTANCE module();
};

} // namespace qv::gui::win32
