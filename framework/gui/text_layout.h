#pragma once
// Line breaking of drawn text: line ends, word wrapping at blanks and the
// "&" mnemonic marks, as the device context's DrawText lays text out.

#include "framework/gui/gui_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::gui {

class font_face;

struct text_line {
    std::string text;
    int width = 0;
    int mnemonic = -1; // byte offset of the underlined character, or -1
};

// format: the DT_ bits DT_SINGLELINE, DT_WORDBREAK and DT_NOPREFIX count;
// max_width is the width words wrap at.
std::vector<text_line> layout_text(font_face& face, std::string_view text, int max_width, UINT format);

} // namespace qv::gui
