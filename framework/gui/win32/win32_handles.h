#pragma once
// What the ledger of the layer's windows and GDI objects holds
// (handle_ledger.h), and questions to the system about handles, in plain
// types: no header of the system here. Any thread.

#include "framework/CString.h"

#include <cstdint>
#include <vector>

namespace qv::gui {

// The live windows and GDI objects, and the handles of those made so far
// (the latest 4096 of each).
struct win32_handle_counts {
    int windows = 0;
    int gdi_objects = 0;
};
win32_handle_counts win32_live_handles();
std::vector<uintptr_t> win32_windows_made();
std::vector<uintptr_t> win32_gdi_objects_made();

// Whether the system still knows a window (IsWindow) or a GDI object
// (GetObjectType).
bool win32_is_window(uintptr_t window);
bool win32_gdi_object_exists(uintptr_t object);

// The window class of the editors' windows, named for this copy of the
// library; registered while a Windows backend runs.
CString win32_window_class();
bool win32_window_class_registered();

// Frees the text engine's fonts, DC and section (made again when needed).
void win32_release_text();

} // namespace qv::gui
