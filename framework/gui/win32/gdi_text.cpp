// The GDI side of the Windows text engine: a memory DC, the fonts and the
// glyphs GDI rendered in greys, kept until released; a DIB section for the
// lines of fonts that have no outlines.

#include <windows.h>

#include "framework/gui/win32/gdi_text.h"
#include "framework/gui/win32/handle_ledger.h"
#include "framework/gui/win32/win32_handles.h"
#include "framework/win32/win32_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace qv::gui::gdi {

namespace {

using win32::handle_ledger;

// Fonts kept at most; the oldest made goes first.
constexpr size_t kept_fonts = 64;

// One glyph as GDI renders it in greys: its advance, and its coverage
// (0 to 255) in a box whose top left lies left and top from the pen on
// the baseline. none: GDI has no outline of it.
struct gdi_glyph {
    bool none = false;
    int advance = 0;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

struct text_state {
    HDC dc = nullptr;
    HGDIOBJ first_bitmap = nullptr, first_font = nullptr; // what the DC came with
    HBITMAP section = nullptr;
    uint32_t* bits = nullptr;
    int width = 0, height = 0;
    std::map<font_request, HFONT> fonts;
    std::map<font_request, std::map<uint32_t, gdi_glyph>> glyphs;
    std::vector<font_request> made_order;
};

text_state& engine_state() {
    static text_state s;
    return s;
}

HDC text_dc() {
    text_state& s = engine_state();
    if (!s.dc) {
        s.dc = handle_ledger::create_memory_dc();
        if (!s.dc) return nullptr;
        s.first_font = GetCurrentObject(s.dc, OBJ_FONT);
        s.first_bitmap = GetCurrentObject(s.dc, OBJ_BITMAP);
        SetBkMode(s.dc, TRANSPARENT);
        SetTextAlign(s.dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    }
    return s.dc;
}

HFONT font_of(const font_request& wanted) {
    text_state& s = engine_state();
    if (auto it = s.fonts.find(wanted); it != s.fonts.end()) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = wanted.height;
    lf.lfWeight = wanted.weight;
    lf.lfItalic = wanted.italic;
    lf.lfUnderline = 0; // the layer draws the lines itself, as on Linux
    lf.lfStrikeOut = 0;
    lf.lfCharSet = wanted.charset;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    // Greys, never the colour fringes of ClearType: a picture of the
    // surface must look the same on any screen.
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = wanted.pitch_and_family;
    wcsncpy(lf.lfFaceName, wanted.face.c_str(), LF_FACESIZE - 1);
    HFONT f = handle_ledger::create_font(lf);
    if (!f) return nullptr;
    if (s.made_order.size() >= kept_fonts) {
        const font_request oldest = s.made_order.front();
        s.made_order.erase(s.made_order.begin());
        SelectObject(s.dc, s.first_font);
        handle_ledger::delete_object(s.fonts[oldest]);
        s.fonts.erase(oldest);
        s.glyphs.erase(oldest);
    }
    s.fonts[wanted] = f;
    s.made_order.push_back(wanted);
    return f;
}

// The DC with the font selected; null when either cannot be made.
HDC select(const font_request& wanted) {
    HDC dc = text_dc();
    HFONT f = dc ? font_of(wanted) : nullptr;
    if (!f) return nullptr;
    SelectObject(dc, f);
    return dc;
}

// A section of at least width x height selected into the DC.
bool section_for(int width, int height) {
    text_state& s = engine_state();
    if (s.section && s.width >= width && s.height >= height) return true;
    const int w = std::max(s.width, (width + 63) / 64 * 64), h = std::max(s.height, (height + 31) / 32 * 32);
    void* bits = nullptr;
    HBITMAP b = handle_ledger::create_section(w, h, &bits);
    if (!b) return false;
    SelectObject(s.dc, b);
    handle_ledger::delete_object(s.section);
    s.section = b;
    s.bits = static_cast<uint32_t*>(bits);
    s.width = w;
    s.height = h;
    return true;
}

// The part of the line's rows the clip and limit let through.
CRect drawn_area(const text_target& t, const CRect& line) {
    CRect area;
    for (const CRect& c : *t.clip) {
        CRect part;
        if (!part.IntersectRect(c, line)) continue;
        area = area.IsRectEmpty()
                   ? part
                   : CRect(std::min(area.left, part.left), std::min(area.top, part.top),
                           std::max(area.right, part.right), std::max(area.bottom, part.bottom));
    }
    if (t.limit && !area.IntersectRect(area, *t.limit)) return {};
    return area;
}

// The glyph of a code point in the selected font: grey coverage from the
// glyph's hinted outline, as the Linux engine renders its faces, whatever
// greys or none the font asks ExtTextOutW for at its size (fonts ask for
// none at the skins' small sizes, where hinted black glyphs meet). Code
// points beyond 16 bits, which the call takes none of, are the font's
// missing glyph.
const gdi_glyph& glyph_of(const font_request& wanted, HDC dc, uint32_t cp) {
    std::map<uint32_t, gdi_glyph>& cache = engine_state().glyphs[wanted];
    if (auto it = cache.find(cp); it != cache.end()) return it->second;
    gdi_glyph& g = cache[cp];
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const UINT format = GGO_GRAY8_BITMAP | (cp > 0xFFFF ? GGO_GLYPH_INDEX : 0);
    const UINT code = cp > 0xFFFF ? 0 : cp;
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(dc, code, format, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) {
        g.none = true;
        return g;
    }
    g.advance = gm.gmCellIncX;
    if (size == 0) return g; // a blank: its advance only
    std::vector<uint8_t> levels(size);
    if (GetGlyphOutlineW(dc, code, format, &gm, size, levels.data(), &identity) == GDI_ERROR) return g;
    g.left = gm.gmptGlyphOrigin.x;
    g.top = gm.gmptGlyphOrigin.y;
    g.width = int(gm.gmBlackBoxX);
    g.height = int(gm.gmBlackBoxY);
    const size_t pitch = (size_t(g.width) + 3) / 4 * 4; // rows of whole double words
    if (pitch * size_t(g.height) > levels.size()) {
        g.width = g.height = 0;
        return g;
    }
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const unsigned level = std::min<unsigned>(levels[size_t(y) * pitch + size_t(x)], 64);
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = uint8_t((level * 255 + 32) / 64);
        }
    return g;
}

uint32_t blend_gdi_pixel(uint32_t dst, uint32_t src, uint32_t a) {
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        const uint32_t from = (src >> sh) & 0xFF, to = (dst >> sh) & 0xFF;
        out |= ((from * a + to * (255 - a) + 127) / 255) << sh;
    }
    return out;
}

// The glyphs of the line, or false when one has no outline.
bool glyphs_of(const font_request& wanted, HDC dc, const std::u32string& text,
               std::vector<const gdi_glyph*>& out) {
    out.clear();
    for (char32_t cp : text) {
        const gdi_glyph& g = glyph_of(wanted, dc, uint32_t(cp));
        if (g.none) return false;
        out.push_back(&g);
    }
    return true;
}

std::wstring utf16_of(const std::u32string& text) {
    std::wstring out;
    for (char32_t cp : text) {
        if (cp >= 0x10000) {
            out.push_back(wchar_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(wchar_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(wchar_t(cp));
        }
    }
    return out;
}

// Fonts without outlines: the line as ExtTextOutW draws it.
void draw_line_as_gdi_draws_it(HDC dc, const text_target& t, int x, int baseline, const std::wstring& text,
                               uint32_t colour, int ascent, int descent) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    // Overhangs of italics and of the first and last glyphs' bearings.
    const int margin = ascent / 2 + 2;
    const CRect area =
        drawn_area(t, CRect(x - margin, baseline - ascent - 1, x + size.cx + margin, baseline + descent + 1));
    if (area.IsRectEmpty() || !section_for(area.Width(), area.Height())) return;
    text_state& s = engine_state();
    for (int y = area.top; y < area.bottom; ++y)
        std::copy_n(t.at(area.left, y), area.Width(), s.bits + size_t(y - area.top) * size_t(s.width));
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    ExtTextOutW(dc, x - area.left, baseline - area.top, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    GdiFlush();
    for (const CRect& c : *t.clip) {
        CRect part;
        if (!part.IntersectRect(c, area)) continue;
        for (int y = part.top; y < part.bottom; ++y) {
            const uint32_t* from =
                s.bits + size_t(y - area.top) * size_t(s.width) + size_t(part.left - area.left);
            uint32_t* to = t.at(part.left, y);
            for (int k = 0; k < part.Width(); ++k) to[k] = from[k] & 0xFFFFFF;
        }
    }
}

} // namespace

bool font_metrics(const font_request& wanted, face_metrics& m) {
    HDC dc = select(wanted);
    if (!dc) return false;
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(dc, &tm)) return false;
    m.ascent = tm.tmAscent;
    m.descent = tm.tmDescent;
    m.em = tm.tmHeight - tm.tmInternalLeading;
    m.external_leading = tm.tmExternalLeading;
    m.average_width = tm.tmAveCharWidth;
    m.max_width = tm.tmMaxCharWidth;
    m.weight = tm.tmWeight;
    m.italic = tm.tmItalic != 0;
    m.underline_thickness = std::max(1, m.em / 14);
    int below = m.descent / 2;
    m.strike_offset = m.ascent / 3;
    if (UINT size = GetOutlineTextMetricsW(dc, 0, nullptr); size >= sizeof(OUTLINETEXTMETRICW)) {
        std::vector<char> buffer(size);
        auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (GetOutlineTextMetricsW(dc, size, otm)) {
            m.underline_thickness = std::max(1, int(otm->otmsUnderscoreSize));
            below = -otm->otmsUnderscorePosition;
            m.strike_offset = otm->otmsStrikeoutPosition;
        }
    }
    m.underline_offset =
        std::clamp(below - m.underline_thickness / 2, 1, std::max(1, m.descent - m.underline_thickness));
    return true;
}

int text_width(const font_request& wanted, const std::u32string& text) {
    if (text.empty()) return 0;
    HDC dc = select(wanted);
    if (!dc) return 0;
    std::vector<const gdi_glyph*> glyphs;
    if (glyphs_of(wanted, dc, text, glyphs)) {
        int width = 0;
        for (const gdi_glyph* g : glyphs) width += g->advance;
        return width;
    }
    const std::wstring wide = utf16_of(text);
    SIZE size{};
    if (!GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size)) return 0;
    return size.cx;
}

void draw_text(const font_request& wanted, const text_target& t, int x, int baseline,
               const std::u32string& text, uint32_t colour, int ascent, int descent) {
    if (text.empty()) return;
    HDC dc = select(wanted);
    if (!dc) return;
    std::vector<const gdi_glyph*> glyphs;
    if (!glyphs_of(wanted, dc, text, glyphs)) {
        draw_line_as_gdi_draws_it(dc, t, x, baseline, utf16_of(text), colour, ascent, descent);
        return;
    }
    int pen = x;
    for (const gdi_glyph* g : glyphs) {
        const CRect box(pen + g->left, baseline - g->top, pen + g->left + g->width,
                        baseline - g->top + g->height);
        pen += g->advance;
        for (const CRect& c : *t.clip) {
            CRect part;
            if (!part.IntersectRect(c, box) || (t.limit && !part.IntersectRect(part, *t.limit))) continue;
            for (int y = part.top; y < part.bottom; ++y) {
                const uint8_t* cov = &g->coverage[size_t(y - box.top) * size_t(g->width)];
                uint32_t* p = t.at(part.left, y);
                for (int px = part.left; px < part.right; ++px, ++p) {
                    const uint32_t a = cov[px - box.left];
                    if (a == 255)
                        *p = colour;
                    else if (a)
                        *p = blend_gdi_pixel(*p, colour, a);
                }
            }
        }
    }
}

namespace {

int CALLBACK add_family(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM names) {
    if (lf->lfFaceName[0] != L'@') // the vertical forms of East Asian faces
        reinterpret_cast<std::set<std::wstring>*>(names)->insert(lf->lfFaceName);
    return 1;
}

} // namespace

std::vector<CString> families() {
    std::vector<CString> out;
    HDC dc = text_dc();
    if (!dc) return out;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::set<std::wstring> names;
    EnumFontFamiliesExW(dc, &lf, add_family, reinterpret_cast<LPARAM>(&names), 0);
    for (const std::wstring& n : names) out.push_back(::qv::win32::from_utf16(n.c_str(), int(n.size())));
    std::sort(out.begin(), out.end(), [](const CString& a, const CString& b) { return a.view() < b.view(); });
    return out;
}

void release() {
    text_state& s = engine_state();
    if (s.dc) {
        SelectObject(s.dc, s.first_font);
        SelectObject(s.dc, s.first_bitmap);
    }
    for (auto& [wanted, f] : s.fonts) handle_ledger::delete_object(f);
    handle_ledger::delete_object(s.section);
    handle_ledger::delete_dc(s.dc);
    s = text_state{};
}

} // namespace qv::gui::gdi

namespace qv::gui {

void win32_release_text() {
    gdi::release();
}

} // namespace qv::gui
