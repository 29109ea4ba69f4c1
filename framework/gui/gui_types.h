#pragma once
// The window and drawing layer's basic types and colours. Colours are the
// platform's colour values, 0x00BBGGRR (red in the lowest byte); surface
// pixels are 0x00RRGGBB. All of the layer runs on the UI thread.

#include "framework/geometry.h"

#include <cstdint>

using UINT = uint32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using INT_PTR = intptr_t;
using COLORREF = uint32_t;

// A window's handle: a 32-bit id that is never reused; 0 is none.
using HWND = uint32_t;

// A window of another toolkit that a layer window is embedded in (the
// host's editor parent); its meaning belongs to the backend.
using native_window = uintptr_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }

constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) { return WPARAM((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr LPARAM MAKELPARAM(unsigned lo, unsigned hi) {
    return LPARAM(int32_t((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Signed coordinates packed in a message word.
constexpr int GET_X_LPARAM(LPARAM l) { return int16_t(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int16_t((l >> 16) & 0xFFFF); }
constexpr LPARAM point_to_lparam(CPoint p) { return MAKELPARAM(unsigned(p.x), unsigned(p.y)); }
constexpr CPoint lparam_to_point(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

namespace qv::gui {

constexpr uint32_t pixel_from_colour(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}
constexpr COLORREF colour_from_pixel(uint32_t p) { return RGB(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)); }

// Largest width or height of a surface or window.
constexpr int max_extent = 16384;
constexpr bool extent_ok(int w, int h) { return w >= 1 && h >= 1 && w <= max_extent && h <= max_extent; }

} // namespace qv::gui
