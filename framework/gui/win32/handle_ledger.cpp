// The ledger of the layer's windows and GDI objects: counts of the live
// ones and rings of the handles made.

#include <windows.h>

#include "framework/gui/win32/handle_ledger.h"
#include "framework/gui/win32/win32_handles.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <set>

namespace qv::gui::win32 {

namespace {

// Bounds the two rings of handles made. The live sets have no bound, as they shrink when handles
// are freed.
constexpr size_t kept_handles = 4096;

// One lock guards all four containers. Handles are kept as plain integers, since they are only
// compared and counted here, never used through the ledger.
struct ledger_state {
    std::mutex lock;
    std::set<uintptr_t> windows, objects; // live
    std::deque<uintptr_t> windows_made, objects_made;
};

// Built on first use, so it is ready even for a call made during static initialisation. The
// address of this function also tells module() which binary it is in.
ledger_state& ledger() {
    static ledger_state s;
    return s;
}

// live and made must be members of ledger(): the callers pass references without the lock, and the
// contents are touched only once it is held here.
void note(std::set<uintptr_t>& live, std::deque<uintptr_t>& made, uintptr_t h) {
    std::lock_guard<std::mutex> g(ledger().lock);
    live.insert(h);
    made.push_back(h);
    // The 4097th handle pushes out the oldest. A value the system hands out again stands in the
    // ring once for each making, but in the live set once.
    if (made.size() > kept_handles) made.pop_front();
}

// The ring keeps the handle, so it can still be asked about after its end. Erasing one that was
// never noted does nothing.
void forget(std::set<uintptr_t>& live, uintptr_t h) {
    std::lock_guard<std::mutex> g(ledger().lock);
    live.erase(h);
}

} // namespace

// Finds the module by an address inside it, which gives the right answer in a DLL too, where the
// process's own module would be the host's. The reference count stays as it was, so no FreeLibrary
// is owed.
HINSTANCE handle_ledger::module() {
    HMODULE m = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ledger), &m);
    return m;
}

HWND handle_ledger::create_window(DWORD ex_style, const wchar_t* class_name, DWORD style, int x, int y,
                                  int width, int height, HWND parent) {
    HWND w = CreateWindowExW(ex_style, class_name, L"", style, x, y, width, height, parent, nullptr, module(),
                             nullptr);
    if (w) note(ledger().windows, ledger().windows_made, uintptr_t(w));
    return w;
}

// Only drops the window from the count; it destroys nothing.
void handle_ledger::window_gone(HWND window) {
    forget(ledger().windows, uintptr_t(window));
}

HDC handle_ledger::create_memory_dc() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) note(ledger().objects, ledger().objects_made, uintptr_t(dc));
    return dc;
}

void handle_ledger::delete_dc(HDC dc) {
    if (!dc) return;
    DeleteDC(dc);
    forget(ledger().objects, uintptr_t(dc));
}

HFONT handle_ledger::create_font(const LOGFONTW& font) {
    HFONT f = CreateFontIndirectW(&font);
    if (f) note(ledger().objects, ledger().objects_made, uintptr_t(f));
    return f;
}

HBITMAP handle_ledger::create_section(int width, int height, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // The negative height makes the section top-down: row 0 comes first in memory.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // Without a file mapping the system allocates the pixels itself, so bits stays valid only
    // until the bitmap is deleted.
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
    if (b) note(ledger().objects, ledger().objects_made, uintptr_t(b));
    return b;
}

void handle_ledger::delete_object(HGDIOBJ object) {
    if (!object) return;
    DeleteObject(object);
    forget(ledger().objects, uintptr_t(object));
}

} // namespace qv::gui::win32

namespace qv::gui {

using win32::ledger;

// Both sizes are read under one lock, so they belong to the same moment.
win32_handle_counts win32_live_handles() {
    std::lock_guard<std::mutex> g(ledger().lock);
    return {int(ledger().windows.size()), int(ledger().objects.size())};
}

std::vector<uintptr_t> win32_windows_made() {
    std::lock_guard<std::mutex> g(ledger().lock);
    return {ledger().windows_made.begin(), ledger().windows_made.end()};
}

std::vector<uintptr_t> win32_gdi_objects_made() {
    std::lock_guard<std::mutex> g(ledger().lock);
    return {ledger().objects_made.begin(), ledger().objects_made.end()};
}

// Asks the system, not the ledger, so it can test a handle the ledger has already dropped. Handle
// values are reused, so true may speak of a newer window.
bool win32_is_window(uintptr_t window) {
    return window && IsWindow(reinterpret_cast<HWND>(window));
}

bool win32_gdi_object_exists(uintptr_t object) {
    return object && GetObjectType(reinterpret_cast<HGDIOBJ>(object)) != 0;
}

// The module's address in hex keeps the names of two copies loaded in one process apart. At most
// 16 digits follow the 15 letters, so the buffer suffices.
CString win32_window_class() {
    char name[64];
    std::snprintf(
        name, sizeof name, "CorvaluneEditor%llx",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(win32::handle_ledger::module())));
    return name;
}

bool win32_window_class_registered() {
    const CString name = win32_window_class();
    // Widening char by char is enough because the name is plain ASCII.
    std::wstring wide(name.c_str(), name.c_str() + name.GetLength());
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(win32::handle_ledger::module(), wide.c_str(), &info) != 0;
}

} // namespace qv::gui
