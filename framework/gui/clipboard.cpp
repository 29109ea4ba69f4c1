/*
 * Keeps one text in a function-local static that both calls reach through held().
 */
#include "framework/gui/clipboard.h"

namespace qv::gui {

namespace {
CString& held() {
    static CString text;
    return text;
}
} // namespace

void set_clipboard_text(const CString& text) { held() = text; }
CString clipboard_text() { return held(); }

} // namespace qv::gui
