#pragma once
// The layer's clipboard: text copied and pasted by the edit boxes, inside
// this process only. UI thread only.

#include "framework/CString.h"

namespace qv::gui {

void set_clipboard_text(const CString& text);
CString clipboard_text();

} // namespace qv::gui
