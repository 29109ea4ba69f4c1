/*
 * Edits a UTF-8 string through two byte offsets, the anchor and the caret. Typing, backspace and
 * delete all end in replace_selection, which changes the text, collapses the selection and
 * rebuilds the line table. That table holds offsets into the text, so it must be rebuilt after
 * every change, before a line or pixel query.
 */
#include "framework/gui/edit_text.h"

#include <algorithm>

namespace qv::gui {

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
} // namespace

void edit_text::set_text(std::string_view t) {
    text_.assign(t);
    anchor_ = caret_ = 0;
    split_lines();
}

// There is always at least one line, and a trailing line end opens an empty one: "ab\r\n" gives
// {0, 2} and {4, 4}.
void edit_text::split_lines() {
    lines_.clear();
    int start = 0, n = int(text_.size());
    for (int i = 0; i < n; ++i) {
        if (text_[size_t(i)] != '\r' && text_[size_t(i)] != '\n') continue;
        lines_.push_back({start, i});
        if (text_[size_t(i)] == '\r' && i + 1 < n && text_[size_t(i) + 1] == '\n') ++i;
        start = i + 1;
    }
    lines_.push_back({start, n});
}

int edit_text::snap(int pos) const {
    pos = std::clamp(pos, 0, int(text_.size()));
    while (pos > 0 && pos < int(text_.size()) && continuation(text_[size_t(pos)])) --pos;
    // Never between the two bytes of "\r\n".
    if (pos > 0 && pos < int(text_.size()) && text_[size_t(pos)] == '\n' && text_[size_t(pos) - 1] == '\r') --pos;
    return pos;
}

void edit_text::select(int start, int end) {
    if (start < 0) {
        anchor_ = caret_;
        return;
    }
    if (end < 0) end = int(text_.size());
    anchor_ = snap(start);
    caret_ = snap(end);
}

void edit_text::move_caret(int pos, bool extend) {
    caret_ = snap(pos);
    if (!extend) anchor_ = caret_;
}

bool edit_text::replace_selection(std::string_view s) {
    int a = sel_start(), b = sel_end();
    if (a == b && s.empty()) return false;
    text_.replace(size_t(a), size_t(b - a), s);
    anchor_ = caret_ = a + int(s.size());
    split_lines();
    return true;
}

bool edit_text::backspace() {
    if (!has_selection()) {
        if (caret_ == 0) return false;
        // Selecting the step before the caret lets the replacement erase it, so a multi-byte
        // character or a "\r\n" goes whole.
        anchor_ = previous(caret_);
    }
    return replace_selection({});
}

bool edit_text::delete_forward() {
    if (!has_selection()) {
        if (caret_ >= int(text_.size())) return false;
        anchor_ = next(caret_);
    }
    return replace_selection({});
}

int edit_text::next(int pos) const {
    int n = int(text_.size());
    if (pos >= n) return n;
    if (text_[size_t(pos)] == '\r' && pos + 1 < n && text_[size_t(pos) + 1] == '\n') return pos + 2;
    ++pos;
    while (pos < n && continuation(text_[size_t(pos)])) ++pos;
    return pos;
}

int edit_text::previous(int pos) const {
    if (pos <= 0) return 0;
    --pos;
    // Stepping back from 4 in "ab\r\ncd" lands on the '\n' at 3 and answers 2, before the pair.
    if (pos > 0 && text_[size_t(pos)] == '\n' && text_[size_t(pos) - 1] == '\r') return pos - 1;
    while (pos > 0 && continuation(text_[size_t(pos)])) --pos;
    return pos;
}

// A line's end offset still belongs to that line, since the next one starts at least a byte later.
// Positions past the text give the last line.
int edit_text::line_of(int pos) const {
    for (size_t i = 0; i + 1 < lines_.size(); ++i)
        if (pos <= lines_[i].end) return int(i);
    return int(lines_.size()) - 1;
}

int edit_text::x_of(int pos, const measure& width) const {
    const line& l = lines_[size_t(line_of(pos))];
    return width(std::string_view(text_).substr(size_t(l.start), size_t(std::min(pos, l.end) - l.start)));
}

int edit_text::position_in_line(int line_index, int x, const measure& width) const {
    line_index = std::clamp(line_index, 0, int(lines_.size()) - 1);
    const line& l = lines_[size_t(line_index)];
    int best = l.start, prev_x = 0;
    for (int p = l.start; p < l.end;) {
        int q = next(p);
        // The prefix is measured whole each time, not summed by character, so the result agrees
        // with x_of. For a first character 7 pixels wide the midpoint is 4: x = 3 stays before it,
        // x = 4 moves on.
        int qx = width(std::string_view(text_).substr(size_t(l.start), size_t(q - l.start)));
        // The caret goes to the nearer edge of the character under x.
        if (x < (prev_x + qx + 1) / 2) return p;
        best = q;
        prev_x = qx;
        p = q;
    }
    return best;
}

} // namespace qv::gui
