#pragma once
// The system's side of the Windows text engine (gdi_face.h is the layer's
// side): fonts made with CreateFontIndirectW, their glyphs rendered in
// greys by GetGlyphOutlineW and set on the surface one by one at GDI's
// advances, as the Linux engine sets FreeType's (a font without outlines
// is measured with GetTextExtentPoint32W and its lines drawn with
// ExtTextOutW in a memory DC over a DIB section). Every font, the DC and
// the section are made and freed through the handle ledger
// (handle_ledger.h). No header of the system here. UI thread only.

#include "framework/CString.h"
#include "framework/gui/font_face.h"

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::gui::gdi {

struct font_request {
    std::wstring face;
    int height = 0; // LOGFONT's: below 0 the em, above 0 the cell
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    uint8_t charset = 0;
    uint8_t pitch_and_family = 0;
    auto operator<=>(const font_request&) const = default;
};

// False when the system makes no font of it.
bool font_metrics(const font_request& wanted, face_metrics& out);
// Text (code points) without control characters.
int text_width(const font_request& wanted, const std::u32string& text);
// The line with its pen at (x, baseline) of the target; ascent and descent
// bound the rows a font without outlines may touch. Only the target's
// clip and limit change.
void draw_text(const font_request& wanted, const text_target& target, int x, int baseline,
               const std::u32string& text, uint32_t colour, int ascent, int descent);
// The installed families, sorted, each once.
std::vector<CString> families();
// Frees every font, the DC and the section; the next call makes them again.
void release();

} // namespace qv::gui::gdi
