/*
 * Turns a string into positioned lines in two passes: the "&" marks go first, so widths and break
 * points are measured on the text that will show, then the result is cut at line ends and, if
 * asked, wrapped at blanks. The mnemonic travels as one byte offset into the whole stripped
 * string, and the line that contains it rebases it to its own start.
 */
#include "framework/gui/text_layout.h"

#include "framework/gui/font_face.h"
#include "framework/gui/gdi_constants.h"

namespace qv::gui {

namespace {

// Removes the "&" marks: "&&" shows one "&", "&x" underlines x.
std::string strip_prefixes(std::string_view text, int& mnemonic) {
    std::string out;
    mnemonic = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) break;
        if (text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (mnemonic < 0) {
            // The first mark wins; later ones are removed without effect. The offset is into out,
            // so "a&&b&c" gives "a&bc" and 3.
            mnemonic = int(out.size());
        }
    }
    return out;
}

void wrap(font_face& face, const std::string& para, int max_width, int para_start, int mnemonic,
          std::vector<text_line>& out) {
    auto emit = [&](size_t from, size_t to) {
        text_line l;
        l.text = para.substr(from, to - from);
        l.width = face.text_width(l.text);
        // From whole-text to paragraph offset: with "ab\ncd" and mnemonic 4, the second paragraph
        // starts at 3 and m is 1. A mnemonic outside [from, to) leaves the line at -1.
        int m = mnemonic - para_start;
        if (m >= int(from) && m < int(to)) l.mnemonic = m - int(from);
        out.push_back(std::move(l));
    };
    size_t start = 0, end = 0; // the line so far is [start, end), blanks after it not counted
    size_t i = 0;
    while (i < para.size()) {
        while (i < para.size() && para[i] == ' ') ++i;
        size_t word_end = i;
        while (word_end < para.size() && para[word_end] != ' ') ++word_end;
        if (word_end == i) break; // only blanks remain
        bool fits = face.text_width(std::string_view(para).substr(start, word_end - start)) <= max_width;
        // With end == start the line has no word yet, so a word wider than max_width stays whole
        // and overflows.
        if (!fits && end > start) {
            emit(start, end);
            start = i; // the blanks at the break go
        }
        end = word_end;
        i = word_end;
    }
    // An empty or all-blank paragraph still yields one empty line, which keeps blank lines in the
    // text.
    emit(start, end > start ? end : start);
}

} // namespace

std::vector<text_line> layout_text(font_face& face, std::string_view text, int max_width, UINT format) {
    int mnemonic = -1;
    std::string s = (format & DT_NOPREFIX) ? std::string(text) : strip_prefixes(text, mnemonic);
    std::vector<text_line> lines;
    bool single = (format & DT_SINGLELINE) != 0;
    size_t pos = 0;
    while (true) {
        size_t brk = single ? std::string::npos : s.find_first_of("\r\n", pos);
        std::string para = s.substr(pos, brk == std::string::npos ? std::string::npos : brk - pos);
        if (!single && (format & DT_WORDBREAK)) {
            wrap(face, para, max_width, int(pos), mnemonic, lines);
        } else {
            text_line l;
            l.text = para;
            l.width = face.text_width(para);
            if (mnemonic >= int(pos) && mnemonic < int(pos + para.size())) l.mnemonic = mnemonic - int(pos);
            lines.push_back(std::move(l));
        }
        if (brk == std::string::npos) break;
        // "\r\n" counts as one line end: in "a\r\nb" brk is 1 and pos becomes 3.
        pos = brk + ((s[brk] == '\r' && brk + 1 < s.size() && s[brk + 1] == '\n') ? 2 : 1);
        if (pos >= s.size()) break; // a final line end starts no empty line
    }
    if (lines.size() == 1 && lines[0].text.empty() && text.empty()) lines.clear();
    return lines;
}

} // namespace qv::gui
