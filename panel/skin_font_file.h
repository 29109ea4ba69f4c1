#pragma once
// The font file of a skin ("global.txt"): lines of a key and its tokens.
// "FONT_CATEGORY name" starts a category (Arial 12, white, no background,
// no flags; the name lower-cased) that the following keys change:
// "font-family" (the first name that is an installed family, spelled as
// installed), "font-size", "font-color" and "background-color" ("#" and hex
// digits in COLORREF order, or decimal), "text-align" (r, c),
// "text-decoration" (u), "font-style" (i), "font-weight" (b, l, or a number:
// below 301 light, above 550 bold). Keys before the first category change a
// category that is thrown away; unknown keys and short lines are ignored.
// The file is a skin's, from disk; everything here is bounded by its size.

#include "framework/CString.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class SkinFontInfo;
namespace qv {
struct file_refusal;
}

// One line cut into tokens: quotes keep blanks and commas, ";" ends the
// line, quotes are taken off.
std::vector<std::string_view> font_file_tokens(std::string_view line);

// The installed families, asked for at most once, when a line needs them.
using font_family_lister = std::function<std::vector<CString>()>;

class skin_font_file_reader {
public:
    explicit skin_font_file_reader(font_family_lister families) : families_(std::move(families)) {}
    void line(std::string_view line);
    // The whole text, line by line.
    void text(std::string_view text);
    std::vector<std::unique_ptr<SkinFontInfo>> take() { return std::move(categories_); }

private:
    const std::vector<CString>& families();

    font_family_lister families_;
    std::vector<CString> listed_;
    bool have_listed_ = false;
    std::vector<std::unique_ptr<SkinFontInfo>> categories_;
    std::unique_ptr<SkinFontInfo> scratch_;
};

// Reads the file; none when it does not open (*why, when given, says why:
// missing, not a regular file, ...). Files beyond qv::max_skin_text_bytes
// are read no further.
std::vector<std::unique_ptr<SkinFontInfo>> read_skin_font_file(const CString& path, font_family_lister families,
                                                               qv::file_refusal* why = nullptr);
