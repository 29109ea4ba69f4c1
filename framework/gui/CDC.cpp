/*
 * Keeps the context's state between drawing calls: the surface, the viewport origin, the clip, the
 * selected objects and the text and fill attributes. Attaching a surface sets the drawable area,
 * and the region a caller selects is held apart from it, so either can change without losing the
 * other. The clip used for drawing is the intersection of the two, worked out when next asked for;
 * whatever changes one of them must call clip_changed, or drawing goes on with the old clip.
 * Selecting a pen or brush copies its values, and the drawing code reads those copies.
 */
#include "framework/gui/CDC.h"

#include "framework/gui/system_metrics.h"
#include "framework/gui/window_manager.h"

namespace {
// A clip region with nothing excluded yet.
constexpr CRect everything(-(1 << 28), -(1 << 28), 1 << 28, 1 << 28);
} // namespace

CDC::CDC() {
    // With stock objects selected from the start, the first SelectObject answers an object that
    // can be selected back; a null pen or brush would be refused.
    SelectObject(static_cast<CPen*>(GetStockObject(BLACK_PEN)));
    SelectObject(static_cast<CBrush*>(GetStockObject(WHITE_BRUSH)));
}

CDC::~CDC() = default;

bool CDC::CreateCompatibleDC(CDC*) {
    detach();
    memory_dc_ = true;
    return true;
}

// The bitmap is only forgotten, not destroyed: the context does not own it.
bool CDC::DeleteDC() {
    detach();
    bitmap_ = nullptr;
    memory_dc_ = false;
    return true;
}

// The surface's bounds are moved into device units before they cut the drawable area; this keeps
// device_pixel inside the surface. With bounds (0, 0, 100, 50) and offset (10, 20), device
// coordinates from (-10, -20) to (90, 30) remain.
void CDC::attach(std::shared_ptr<qv::gui::surface> s, CPoint device_offset, const qv::gui::region& drawable) {
    surf_ = std::move(s);
    device_offset_ = device_offset;
    drawable_ = drawable;
    if (surf_) {
        CRect b = surf_->bounds();
        b.OffsetRect(-device_offset.x, -device_offset.y);
        drawable_.intersect(b);
    }
    clip_changed();
}

// The region selected by the caller survives and applies again to the next surface.
void CDC::detach() {
    surf_.reset();
    drawable_.clear();
    device_offset_ = {};
    clip_changed();
}

CPoint CDC::SetViewportOrg(int x, int y) {
    CPoint old = origin_;
    origin_ = {x, y};
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    CPoint old = origin_;
    origin_.Offset(dx, dy);
    return old;
}

void CDC::LPtoDP(CPoint* p, int count) const {
    for (int i = 0; p && i < count; ++i) p[i] = p[i] + origin_;
}

void CDC::DPtoLP(CPoint* p, int count) const {
    for (int i = 0; p && i < count; ++i) p[i] = p[i] - origin_;
}

// Without a surface the drawable area is empty, so the clip is empty too.
const qv::gui::region& CDC::clip() const {
    if (!clip_valid_) {
        clip_ = drawable_;
        if (app_clip_) clip_.intersect(*app_clip_);
        clip_valid_ = true;
    }
    return clip_;
}

int CDC::SelectClipRgn(CRgn* rgn) {
    // The region is in device units, as the platform keeps it.
    if (!rgn) app_clip_.reset();
    else app_clip_ = std::make_unique<qv::gui::region>(rgn->pixels());
    clip_changed();
    return CRgn::kind_of(clip());
}

// With no region selected yet the rectangle alone is enough, as clip() cuts it to the drawable
// area. At origin (5, 5), (0, 0, 10, 10) is kept as (5, 5, 15, 15).
int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    r.OffsetRect(origin_);
    if (!app_clip_) app_clip_ = std::make_unique<qv::gui::region>(r);
    else app_clip_->intersect(r);
    clip_changed();
    return CRgn::kind_of(clip());
}

// Subtracting needs a region to start from, hence the huge rectangle when none is selected.
int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    r.OffsetRect(origin_);
    if (!app_clip_) app_clip_ = std::make_unique<qv::gui::region>(everything);
    app_clip_->subtract(r);
    clip_changed();
    return CRgn::kind_of(clip());
}

int CDC::GetClipBox(CRect* rect) const {
    CRect b = clip().bounds();
    if (!b.IsRectEmpty()) b.OffsetRect(-origin_.x, -origin_.y);
    if (rect) *rect = b;
    return CRgn::kind_of(clip());
}

bool CDC::RectVisible(const CRect& r) const {
    CRect d = r;
    d.NormalizeRect();
    d.OffsetRect(origin_);
    return clip().intersects(d);
}

bool CDC::PtVisible(int x, int y) const { return clip().contains(CPoint(x, y) + origin_); }

CPen* CDC::SelectObject(CPen* pen) {
    if (!pen || !pen->created()) return nullptr;
    CPen* old = pen_;
    pen_ = pen;
    pen_style_ = pen->style();
    pen_width_ = pen->width();
    pen_colour_ = pen->colour();
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !brush->created()) return nullptr;
    CBrush* old = brush_;
    brush_ = brush;
    brush_hollow_ = brush->hollow();
    brush_colour_ = brush->colour();
    return old;
}

// The face is shared, so it stays alive while selected here.
CFont* CDC::SelectObject(CFont* font) {
    // Null before any font was selected: selecting it back restores the default.
    CFont* old = font_;
    font_ = font;
    face_ = font ? font->face() : nullptr;
    return old;
}

// The offset is zero, so device units are the bitmap's own pixels. An empty bitmap is remembered
// as selected but leaves the context without a surface.
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    if (!memory_dc_) return nullptr;
    CBitmap* old = bitmap_;
    bitmap_ = bitmap;
    if (bitmap && !bitmap->IsEmpty()) attach(bitmap->shared_surface(), {}, qv::gui::region(CRect(0, 0, bitmap->GetWidth(), bitmap->GetHeight())));
    else detach();
    return old;
}

CGdiObject* CDC::SelectStockObject(int id) {
    CGdiObject* o = GetStockObject(id);
    if (!o) return nullptr;
    switch (o->object_kind()) {
    case CGdiObject::kind::pen: return SelectObject(static_cast<CPen*>(o));
    case CGdiObject::kind::brush: return SelectObject(static_cast<CBrush*>(o));
    case CGdiObject::kind::font: return SelectObject(static_cast<CFont*>(o));
    default: return nullptr;
    }
}

CPalette* CDC::SelectPalette(CPalette* palette, bool) {
    CPalette* old = palette_;
    palette_ = palette;
    return old;
}

// The top byte is dropped: 0x02123456 is kept as 0x123456.
COLORREF CDC::SetTextColor(COLORREF c) {
    COLORREF old = text_colour_;
    text_colour_ = c & 0xFFFFFF;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF c) {
    COLORREF old = bk_colour_;
    bk_colour_ = c & 0xFFFFFF;
    return old;
}

int CDC::SetBkMode(int mode) {
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    int old = bk_mode_;
    bk_mode_ = mode;
    return old;
}

UINT CDC::SetTextAlign(UINT align) {
    UINT old = text_align_;
    text_align_ = align;
    return old;
}

int CDC::SetPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    int old = fill_mode_;
    fill_mode_ = mode;
    return old;
}

int CDC::GetDeviceCaps(int index) const {
    switch (index) {
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0; // no palette
    case SIZEPALETTE: return 0;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return surf_ ? surf_->width : qv::gui::screen_size().cx;
    case VERTRES: return surf_ ? surf_->height : qv::gui::screen_size().cy;
    default: return 0;
    }
}
