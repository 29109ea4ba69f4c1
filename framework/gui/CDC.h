#pragma once
// Our device context: draws into a 32-bit surface (a bitmap selected into a
// memory context, or a window's retained surface). Device coordinates are
// logical coordinates plus the viewport origin. The clip region is kept in
// device coordinates, so a later origin change does not move it; nothing is
// ever written outside the clip or the surface. UI thread only.

#include "framework/CString.h"
#include "framework/gui/CBitmap.h"
#include "framework/gui/CFont.h"
#include "framework/gui/gdi_objects.h"

#include <memory>
#include <string_view>

namespace qv::gui {
struct icon_image;
struct window_access;
} // namespace qv::gui
using HICON = const qv::gui::icon_image*;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory context: it draws once a bitmap is selected into it.
    bool CreateCompatibleDC(CDC* dc);
    bool DeleteDC();
    CBitmap* GetCurrentBitmap() const { return bitmap_; }

    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(CPoint p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return origin_; }
    void LPtoDP(CPoint* p, int count = 1) const;
    void DPtoLP(CPoint* p, int count = 1) const;

    // nullptr resets the clip to the whole drawable area (a paint context's
    // update region). Rectangles are logical; answers the region's kind.
    int SelectClipRgn(CRgn* rgn);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const CRect& r) { return IntersectClipRect(r.left, r.top, r.right, r.bottom); }
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const CRect& r) { return ExcludeClipRect(r.left, r.top, r.right, r.bottom); }
    int GetClipBox(CRect* rect) const;
    bool RectVisible(const CRect& r) const;
    bool PtVisible(int x, int y) const;

    // Each answers the object selected before; null when the object was
    // refused (not made yet) and nothing changed.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font); // an empty font selects "no text"
    CBitmap* SelectObject(CBitmap* bitmap); // memory contexts only; null deselects
    int SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }
    CGdiObject* SelectStockObject(int id);
    CPen* GetCurrentPen() const { return pen_; }
    CBrush* GetCurrentBrush() const { return brush_; }
    CFont* GetCurrentFont() const { return font_; }
    CPalette* SelectPalette(CPalette* palette, bool force_background);
    UINT RealizePalette() { return 0; }

    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return text_colour_; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return bk_colour_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bk_mode_; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return text_align_; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return fill_mode_; }
    int GetDeviceCaps(int index) const;

    // Lines: 1-pixel pens step by Bresenham and leave the end point out;
    // wider pens are round-capped and round-joined.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(CPoint p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return pos_; }
    bool Polyline(const CPoint* points, int count);
    // Filled with the brush (pixel centres inside, by the fill mode), then
    // outlined with the pen.
    bool Polygon(const CPoint* points, int count);
    // Outline with the pen inside (left, top)..(right - 1, bottom - 1), the
    // inside with the brush; without a pen the filled area is one pixel
    // narrower and shorter.
    bool Rectangle(int left, int top, int right, int bottom);
    bool Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    void FillRect(const CRect* rect, const CBrush* brush);
    void FillRect(const CRect& rect, const CBrush* brush) { FillRect(&rect, brush); }
    // Leaves the background colour set to the colour, as the platform does.
    void FillSolidRect(const CRect& rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) { FillSolidRect(CRect(x, y, x + cx, y + cy), colour); }
    void FrameRect(const CRect* rect, const CBrush* brush);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const; // 0xFFFFFFFF outside the surface
    // Plain copy (SRCCOPY only) from another context's surface; both
    // positions are logical in their own contexts.
    bool BitBlt(int x, int y, int width, int height, CDC* source, int src_x, int src_y, DWORD rop);
    bool DrawIcon(int x, int y, HICON icon);

    // Text, UTF-8.
    bool TextOut(int x, int y, const CString& text) { return ExtTextOut(x, y, 0, nullptr, text); }
    bool TextOut(int x, int y, const char* text) { return ExtTextOut(x, y, 0, nullptr, text); }
    bool ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text);
    bool ExtTextOut(int x, int y, UINT options, const CRect* rect, std::string_view text);
    bool ExtTextOut(int x, int y, UINT options, const CRect* rect, const char* text) {
        return ExtTextOut(x, y, options, rect, std::string_view(text ? text : ""));
    }
    // Answers the height of the text drawn (with DT_VCENTER or DT_BOTTOM, the
    // offset from the rectangle's top to the text's bottom).
    int DrawText(const CString& text, CRect* rect, UINT format);
    int DrawText(std::string_view text, CRect* rect, UINT format);
    int DrawText(const char* text, CRect* rect, UINT format) { return DrawText(std::string_view(text ? text : ""), rect, format); }
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text.view()); }
    CSize GetTextExtent(std::string_view text) const;
    CSize GetTextExtent(const char* text) const { return GetTextExtent(std::string_view(text ? text : "")); }
    bool GetTextMetrics(TEXTMETRIC* tm) const;

protected:
    // Window contexts: the surface, where device (0, 0) lies in it, and the
    // drawable area in device coordinates.
    void attach(std::shared_ptr<qv::gui::surface> s, CPoint device_offset, const qv::gui::region& drawable);
    void detach();
    const qv::gui::region& drawable() const { return drawable_; }
    bool memory_dc_ = false;

private:
    friend struct cdc_access;
    friend struct qv::gui::window_access;
    const qv::gui::region& clip() const; // device coordinates
    void clip_changed() { clip_valid_ = false; }
    uint32_t* device_pixel(int x, int y) const; // device coordinates inside the clip
    void fill_span(int y, int x0, int x1, uint32_t pixel, const CRect* limit = nullptr) const;
    void fill_device_rect(const CRect& r, uint32_t pixel, const CRect* limit = nullptr) const;
    void stroke_segment(CPoint a, CPoint b) const; // logical
    void draw_text_line(int x, int baseline, std::string_view text, const CRect* limit, int mnemonic) const;
    int text_width(std::string_view text) const;

    std::shared_ptr<qv::gui::surface> surf_;
    CPoint device_offset_;
    qv::gui::region drawable_;
    std::unique_ptr<qv::gui::region> app_clip_; // null: no clip region selected
    mutable qv::gui::region clip_;
    mutable bool clip_valid_ = false;

    CPoint origin_;
    CPoint pos_;
    CPen* pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CFont* font_ = nullptr;
    CBitmap* bitmap_ = nullptr;
    CPalette* palette_ = nullptr;
    int pen_style_ = PS_SOLID;
    int pen_width_ = 1;
    COLORREF pen_colour_ = 0;
    bool brush_hollow_ = false;
    COLORREF brush_colour_ = 0xFFFFFF;
    std::shared_ptr<qv::gui::font_face> face_;
    COLORREF text_colour_ = 0;
    COLORREF bk_colour_ = 0xFFFFFF;
    int bk_mode_ = OPAQUE;
    UINT text_align_ = TA_LEFT | TA_TOP;
    int fill_mode_ = ALTERNATE;
};
