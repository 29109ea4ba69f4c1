/*
 * Turns the text of a skin's font file into a list of SkinFontInfo categories. read_skin_font_file
 * loads the text up to a size limit, the reader's text cuts it into lines, and line splits each
 * into tokens and applies its key. Line order matters, since a key changes the category started
 * last. The finished list is moved out by take, so that call comes after all the text has been
 * read.
 */
#include "panel/skin_font_file.h"

#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "framework/os.h"
#include "panel/SkinFontInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The cast matters: isspace is undefined for negative values, which bytes above 127 have where
// char is signed.
bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

// Also removes the carriage return that a CRLF line keeps after being split at the line feed.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    return t;
}

// As strtol reads it, kept inside 32 bits as a 32-bit long would be.
int32_t number(std::string_view t, int radix) {
    // strtol needs a terminating NUL, which a view into the line does not have.
    std::string s(t);
    const long v = std::strtol(s.c_str(), nullptr, radix);
    // "3000000000" becomes 2147483647, and text without leading digits gives 0.
    return static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

int32_t colour(std::string_view t) {
    if (!t.empty() && t[0] == '#') return number(t.substr(1), 16);
    return number(t, 10);
}

char first_lower(std::string_view t) {
    return t.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
}

constexpr size_t max_file_bytes = qv::max_skin_text_bytes;

} // namespace

// The tokens are views into the given line, so its text must outlive them.
std::vector<std::string_view> font_file_tokens(std::string_view line) {
    std::vector<std::string_view> out;
    while (true) {
        while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
        if (line.empty()) return out;
        size_t from = 0;
        if (is_quote(line[0])) {
            const size_t close = line.find(line[0], 1);
            // The separator search starts at the closing quote: "Arial, Bold", Tahoma gives Arial,
            // Bold and then Tahoma. Without a closing quote the rest of the line is one token.
            from = close == std::string_view::npos ? line.size() : close;
        }
        const size_t sep = line.find_first_of(" ,", from);
        std::string_view token = trimmed(line.substr(0, sep));
        line = sep == std::string_view::npos ? std::string_view() : line.substr(sep + 1);
        // Tested before quotes come off, so a quoted semicolon is kept, as is one in the middle of
        // a token.
        if (!token.empty() && token[0] == ';') return out;
        if (!token.empty() && is_quote(token[0])) {
            token.remove_prefix(1);
            if (!token.empty() && is_quote(token.back())) token.remove_suffix(1);
        }
        if (!token.empty()) out.push_back(token);
    }
}

const std::vector<CString>& skin_font_file_reader::families() {
    // A flag and not an emptiness test, so a lister that finds nothing is not asked again.
    if (!have_listed_) {
        have_listed_ = true;
        if (families_) listed_ = families_();
    }
    return listed_;
}

void skin_font_file_reader::line(std::string_view text) {
    const std::vector<std::string_view> t = font_file_tokens(text);
    if (t.size() < 2) return; // every key needs a value
    const std::string_view key = t[0];
    if (key == "FONT_CATEGORY") {
        // Byte by byte: a name from a file may hold a NUL.
        std::string name(t[1]);
        for (char& ch : name)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        categories_.push_back(std::make_unique<SkinFontInfo>(CString(name), "Arial", 12, 0xFFFFFF));
        return;
    }
    SkinFontInfo* c = categories_.empty() ? nullptr : categories_.back().get();
    if (!c) {
        // Stands in until a category exists, so the keys below need no null check; take never
        // returns it.
        if (!scratch_) scratch_ = std::make_unique<SkinFontInfo>();
        c = scratch_.get();
    }
    const std::string_view v = t[1];
    if (key == "font-family") {
        // The order in the file decides, not that of the installed list. If no name matches, the
        // family stays as it was.
        for (size_t i = 1; i < t.size(); ++i) {
            const CString wanted(t[i]);
            for (const CString& f : families()) {
                if (f.CompareNoCase(wanted) == 0) {
                    c->family = f;
                    return;
                }
            }
        }
    } else if (key == "font-size") {
        c->size = number(v, 10);
    } else if (key == "font-color") {
        c->colour = colour(v);
    } else if (key == "background-color") {
        c->background = colour(v);
    } else if (key == "text-align") {
        // Flags are only added: a later "left" does not take back an earlier "right".
        if (first_lower(v) == 'r') c->flags |= SkinFontInfo::flag_right;
        if (first_lower(v) == 'c') c->flags |= SkinFontInfo::flag_centre;
    } else if (key == "text-decoration") {
        if (first_lower(v) == 'u') c->flags |= SkinFontInfo::flag_underline;
    } else if (key == "font-style") {
        if (first_lower(v) == 'i') c->flags |= SkinFontInfo::flag_italic;
    } else if (key == "font-weight") {
        const char f = first_lower(v);
        if (f == 'b') {
            c->flags |= SkinFontInfo::flag_bold;
        } else if (f == 'l') {
            c->flags |= SkinFontInfo::flag_light;
        } else {
            const int32_t n = number(v, 10);
            // Words such as "normal" read as 0 and must not count as light. So 300 sets light, 400
            // neither flag and 700 bold.
            if (n != 0 && n < 301) c->flags |= SkinFontInfo::flag_light;
            if (n > 550) c->flags |= SkinFontInfo::flag_bold;
        }
    }
}

void skin_font_file_reader::text(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        line(text.substr(0, end));
        // The last line counts even without a line feed.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::unique_ptr<SkinFontInfo>> read_skin_font_file(const CString& path, font_family_lister families,
                                                               qv::file_refusal* why) {
    skin_font_file_reader reader(std::move(families));
    if (FILE* f = qv::open_input_stream(path, why)) {
        std::string text;
        char chunk[16384];
        size_t n = 0;
        // The last chunk is cut to the room left, so the text never exceeds the limit.
        while (text.size() < max_file_bytes && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, std::min(n, max_file_bytes - text.size()));
        std::fclose(f);
        reader.text(text);
    }
    return reader.take();
}
