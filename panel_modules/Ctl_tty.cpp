/*
 * Collects text lines from the engine half and paints the latest ones as a small console.
 * on_message queues a line in pending_ and calls Refresh at once, which passes the queue through
 * AddLine into shown_, the list Paint draws. AddLine also handles the lines that are commands, so
 * these never reach the screen.
 */
#include "panel_modules/Ctl_tty.h"

#include "document/CVisualOb.h"
#include "engine/helpers.h"
#include "engine/my_stream.h"
#include "framework/gui/CDC.h"
#include "panel/SkinFontSelection.h"

QV_IMPLEMENT_SERIAL(Ctl_tty, Ctl_SelfDrawing, 1)

namespace {

// At most max bytes, never ending inside a character.
CString cut_to(const CString& text, int max) {
    if (text.GetLength() <= max) return text;
    const char* s = text.c_str();
    // s[n] is the first byte left out. While it is a UTF-8 continuation byte the cut moves back: a
    // three-byte character starting at byte 1022 brings n from 1024 down to 1022.
    int n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return text.Left(n);
}

} // namespace

Ctl_tty::Ctl_tty(Module_Info* type) : Ctl_SelfDrawing(type) {
    SetDataType(SLOT_INT);
}

void Ctl_tty::on_message(int32_t id, my_input_stream& stream) {
    if (id != fourcc("prnt")) {
        Ctl_SelfDrawing::on_message(id, stream);
        return;
    }
    CString text;
    if (!stream.read_string(text)) return;
    text.Remove('\n');
    pending_.push_back(text);
    ReleaseRefresh();
    Refresh();
}

void Ctl_tty::Refresh() {
    std::vector<CString> lines;
    // The queue is emptied before any line is handled, so no line is added twice.
    lines.swap(pending_);
    for (const CString& line : lines) AddLine(line);
    Ctl_SelfDrawing::Refresh();
}

void Ctl_tty::AddLine(const CString& text) {
    if (text.GetLength() > 0 && text.c_str()[0] == '<') {
        if (text == "<CLS>") shown_.clear();
        return;
    }
    shown_.push_back(cut_to(text, max_line_bytes));
    // Each call adds one line at most, so dropping the oldest one is enough to keep the limit.
    if (static_cast<int>(shown_.size()) > max_lines) shown_.erase(shown_.begin());
}

void Ctl_tty::Paint(CVisualOb* widget, CDC* dc) {
    if (!widget || !dc) return;
    SkinFontSelection font(widget->GetSkin(), dc, "tty");
    // Oldest at the top; with seven lines the last starts at y 72.
    for (size_t i = 0; i < shown_.size(); ++i) dc->TextOut(0, line_height * static_cast<int>(i), shown_[i]);
    font.Restore();
}
