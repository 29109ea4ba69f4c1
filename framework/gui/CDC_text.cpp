// Text of the device context: lines drawn by the selected font's face,
// laid out, aligned and underlined here.
#include "framework/gui/CDC.h"

#include "framework/gui/font_face.h"
#include "framework/gui/system_metrics.h"
#include "framework/gui/text_layout.h"

#include <algorithm>

// The face text is drawn with: the default font's before any font was
// selected, none for an empty font.
struct cdc_access {
    // An empty font leaves font_ set and face_ null, so the answer is null and not the default
    // face. Callers must check for null before use.
    static qv::gui::font_face* face(const CDC& dc) {
        if (!dc.font_) {
            auto* f = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
            return f ? f->face().get() : nullptr;
        }
        return dc.face_.get();
    }
};

int CDC::text_width(std::string_view text) const {
    qv::gui::font_face* f = cdc_access::face(*this);
    return f ? f->text_width(text) : 0;
}

// The height is that of a line in this face, whatever the text holds.
CSize CDC::GetTextExtent(std::string_view text) const {
    qv::gui::font_face* f = cdc_access::face(*this);
    if (!f) return {0, 0};
    return {f->text_width(text), f->metrics().ascent + f->metrics().descent};
}

// The structure is cleared before the face is checked, so a caller who ignores a false answer
// reads zeros.
bool CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    qv::gui::font_face* f = cdc_access::face(*this);
    if (!tm) return false;
    *tm = TEXTMETRIC();
    if (!f) return false;
    const qv::gui::face_metrics& m = f->metrics();
    tm->tmHeight = m.ascent + m.descent;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    // The part of the line height beyond the em size: ascent 13, descent 3 and em 13 give 3. A
    // larger em gives 0, not a negative value.
    tm->tmInternalLeading = std::max(0, tm->tmHeight - m.em);
    tm->tmExternalLeading = m.external_leading;
    tm->tmAveCharWidth = m.average_width;
    tm->tmMaxCharWidth = m.max_width;
    tm->tmWeight = m.weight;
    tm->tmItalic = m.italic;
    tm->tmUnderlined = f->underline();
    tm->tmStruckOut = f->strike_out();
    return true;
}

// Takes device coordinates, with y at the baseline; callers add the origin first. The target
// points at the clip's own rectangles, so the clip must not change while the face draws.
void CDC::draw_text_line(int x, int baseline, std::string_view text, const CRect* limit, int mnemonic) const {
    qv::gui::font_face* f = cdc_access::face(*this);
    if (!f || !surf_) return;
    uint32_t colour = qv::gui::pixel_from_colour(text_colour_);
    const qv::gui::face_metrics& m = f->metrics();
    qv::gui::text_target t{surf_->pixels.data(), surf_->width,    surf_->height, surf_->bottom_up,
                           device_offset_,       &clip().rects(), limit};
    f->draw(t, x, baseline, text, colour, mnemonic);
    if (!f->underline() && !f->strike_out()) return;
    // Where the text ends, not the selected pen: at x = 10 a text 40 wide has its bars from 10 to
    // 50. They are filled under the same clip and limit as the letters.
    const int pen = x + f->text_width(text);
    if (f->underline())
        fill_device_rect(CRect(x, baseline + m.underline_offset, pen,
                               baseline + m.underline_offset + m.underline_thickness),
                         colour, limit);
    if (f->strike_out())
        fill_device_rect(
            CRect(x, baseline - m.strike_offset, pen, baseline - m.strike_offset + m.underline_thickness),
            colour, limit);
}

bool CDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text) {
    return ExtTextOut(x, y, options, rect, text.view());
}

// Works in logical units up to the baseline point, then adds the origin once for the background
// and the text. With TA_UPDATECP the x and y passed in are ignored in favour of the current
// position.
bool CDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, std::string_view text) {
    bool update = (text_align_ & TA_UPDATECP) != 0;
    if (update) {
        x = pos_.x;
        y = pos_.y;
    }
    qv::gui::font_face* f = cdc_access::face(*this);
    int width = text_width(text);
    int ascent = f ? f->metrics().ascent : 0, descent = f ? f->metrics().descent : 0;
    int left = x;
    switch (text_align_ & TA_HORZ_MASK) {
    case TA_CENTER:
        left = x - width / 2;
        break;
    case TA_RIGHT:
        left = x - width;
        break;
    default:
        break;
    }
    // The default takes y as the top of the text. With ascent 12, descent 3 and y = 50 the
    // baseline is 62; TA_BASELINE gives 50 and TA_BOTTOM 47.
    int baseline = y + ascent;
    switch (text_align_ & TA_VERT_MASK) {
    case TA_BASELINE:
        baseline = y;
        break;
    case TA_BOTTOM:
        baseline = y - descent;
        break;
    default:
        break;
    }
    // Right-aligned text leaves the position at its left edge, so the next piece ends where this
    // one begins; otherwise it goes to the right edge. The y position does not change.
    if (update) pos_.x = (text_align_ & TA_HORZ_MASK) == TA_RIGHT ? left : left + width;

    CRect limit_rect;
    const CRect* limit = nullptr;
    if (rect) {
        limit_rect = *rect;
        limit_rect.NormalizeRect();
        limit_rect.OffsetRect(origin_);
    }
    uint32_t bk = qv::gui::pixel_from_colour(bk_colour_);
    // Without ETO_CLIPPED the rectangle does not confine the text; it only serves ETO_OPAQUE,
    // which fills it whatever the background mode.
    if ((options & ETO_CLIPPED) && rect) limit = &limit_rect;
    if ((options & ETO_OPAQUE) && rect) fill_device_rect(limit_rect, bk);
    CPoint d = CPoint(left, baseline) + origin_;
    if (bk_mode_ == OPAQUE && width > 0)
        fill_device_rect(CRect(d.x, d.y - ascent, d.x + width, d.y + descent), bk, limit);
    draw_text_line(d.x, d.y, text, limit, -1);
    return true;
}

int CDC::DrawText(const CString& text, CRect* rect, UINT format) {
    return DrawText(text.view(), rect, format);
}

// layout_text breaks the text into lines, which are then placed one below the other, each a line
// height further down. Only DT_CALCRECT changes the rectangle.
int CDC::DrawText(std::string_view text, CRect* rect, UINT format) {
    if (!rect) return 0;
    qv::gui::font_face* f = cdc_access::face(*this);
    if (!f) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    std::vector<qv::gui::text_line> lines = qv::gui::layout_text(*f, text, rect->Width(), format);
    int line_height = f->metrics().ascent + f->metrics().descent;
    int total = int(lines.size()) * line_height;
    // Measures without drawing: left and top stay, right and bottom move to fit the widest line
    // and all the lines. Three lines of height 15 give a height of 45.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, l.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int top = rect->top;
    // Vertical placement needs DT_SINGLELINE; otherwise the lines start at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->Height() - line_height) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - line_height;
    }
    CRect limit_rect = *rect;
    limit_rect.OffsetRect(origin_);
    // With DT_NOCLIP only the context's clip confines the text.
    const CRect* limit = (format & DT_NOCLIP) ? nullptr : &limit_rect;
    uint32_t bk = qv::gui::pixel_from_colour(bk_colour_);
    int y = top;
    for (const auto& l : lines) {
        int x = rect->left;
        // A line wider than the rectangle starts left of it: width 120 in 100 gives -10, and the
        // limit cuts both ends.
        if (format & DT_CENTER)
            x = rect->left + (rect->Width() - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - l.width;
        CPoint d = CPoint(x, y) + origin_;
        if (bk_mode_ == OPAQUE && l.width > 0)
            fill_device_rect(CRect(d.x, d.y, d.x + l.width, d.y + line_height), bk, limit);
        draw_text_line(d.x, d.y + f->metrics().ascent, l.text, limit, l.mnemonic);
        y += line_height;
    }
    // With top 10, height 30 and a centred line of height 16, the text starts at 17, y ends at 33
    // and the answer is 23.
    if (format & (DT_VCENTER | DT_BOTTOM)) return y - rect->top;
    return total;
}
