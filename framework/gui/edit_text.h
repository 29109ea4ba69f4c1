#pragma once
// The text of an edit box with its caret and selection, apart from drawing:
// UTF-8, positions are byte offsets that always fall on character starts;
// lines end at "\r\n", "\n" or "\r" (Enter inserts "\r\n"), and a line end
// counts as one step for the caret. No length limit. UI thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::gui {

class edit_text {
public:
    using measure = std::function<int(std::string_view)>; // pixel width of a text

    const std::string& text() const { return text_; }
    void set_text(std::string_view t); // caret and selection to the start

    // The anchor stays, the caret moves; start <= end.
    int anchor() const { return anchor_; }
    int caret() const { return caret_; }
    int sel_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
    int sel_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool has_selection() const { return anchor_ != caret_; }
    // Negative start: no selection (the caret stays); end -1 or past the
    // text: its end. Positions inside a character go to its start.
    void select(int start, int end);
    void move_caret(int pos, bool extend);

    // Replaces the selection (or inserts at the caret); false when nothing changed.
    bool replace_selection(std::string_view s);
    bool backspace();
    bool delete_forward();
    std::string selected() const { return text_.substr(size_t(sel_start()), size_t(sel_end() - sel_start())); }

    // Caret steps.
    int next(int pos) const;
    int previous(int pos) const;
    struct line {
        int start, end; // the text, line end excluded
    };
    const std::vector<line>& lines() const { return lines_; }
    int line_of(int pos) const;
    // The position nearest to x pixels into the line.
    int position_in_line(int line_index, int x, const measure& width) const;
    int x_of(int pos, const measure& width) const; // from its line's start

private:
    void split_lines();
    int snap(int pos) const;

    std::string text_;
    std::vector<line> lines_{{0, 0}};
    int anchor_ = 0;
    int caret_ = 0;
};

} // namespace qv::gui
