/*
 * Pens, brushes and palettes here are plain attribute records with a created flag, while a region
 * wraps a set of pixels and does arithmetic on it. The region calls that answer a kind get it from
 * kind_of, which looks at how many rectangles the result needs. Deleting a pen, brush or palette
 * clears only its flag and answers whether it had been set.
 */
#include "framework/gui/gdi_objects.h"

bool CPen::CreatePen(int style, int width, COLORREF colour) {
    if (style != PS_SOLID && style != PS_NULL) return false;
    created_ = true;
    style_ = style;
    width_ = width < 1 ? 1 : width;
    colour_ = colour & 0xFFFFFF;
    return true;
}

bool CPen::DeleteObject() {
    bool was = created_;
    created_ = false;
    return was;
}

bool CBrush::CreateSolidBrush(COLORREF colour) {
    created_ = true;
    hollow_ = false;
    colour_ = colour & 0xFFFFFF;
    return true;
}

bool CBrush::CreateNullBrush() {
    created_ = true;
    hollow_ = true;
    colour_ = 0;
    return true;
}

bool CBrush::DeleteObject() {
    bool was = created_;
    created_ = false;
    return was;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    SetRectRgn(left, top, right, bottom);
    return true;
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    rgn_ = qv::gui::region(r);
}

int CRgn::kind_of(const qv::gui::region& r) {
    if (r.empty()) return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    if (!a || (mode != RGN_COPY && !b)) return RGN_ERROR;
    // Work on a copy, so this may also be a or b and an unknown mode leaves it unchanged.
    qv::gui::region r = a->rgn_;
    switch (mode) {
    case RGN_COPY: break;
    case RGN_AND: r.intersect(b->rgn_); break;
    case RGN_OR: r.add(b->rgn_); break;
    case RGN_DIFF: r.subtract(b->rgn_); break;
    case RGN_XOR: {
        // XOR is (a minus b) plus (b minus a): columns 0-10 and 5-15 leave 0-5 and 10-15.
        qv::gui::region other = b->rgn_;
        other.subtract(a->rgn_);
        r.subtract(b->rgn_);
        r.add(other);
        break;
    }
    default: return RGN_ERROR;
    }
    rgn_ = r;
    return kind_of(rgn_);
}

int CRgn::OffsetRgn(int dx, int dy) {
    rgn_.offset(dx, dy);
    return kind_of(rgn_);
}

int CRgn::GetRgnBox(CRect* box) const {
    if (box) *box = rgn_.bounds();
    return kind_of(rgn_);
}

bool CRgn::DeleteObject() {
    rgn_.clear();
    return true;
}

bool CPalette::CreateHalftonePalette(CDC*) {
    created_ = true;
    return true;
}

bool CPalette::DeleteObject() {
    bool was = created_;
    created_ = false;
    return was;
}
