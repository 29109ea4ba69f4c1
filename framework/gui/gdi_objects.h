#pragma once
// The drawing objects a device context selects: pens, brushes, regions and
// palettes (fonts and bitmaps have files of their own). A device context
// copies a pen's or brush's attributes when it selects it, so changing or
// destroying the object afterwards never affects drawing in progress.

#include "framework/gui/gdi_constants.h"
#include "framework/gui/region.h"

class CGdiObject {
public:
    enum class kind { pen, brush, font, bitmap, region, palette };
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    kind object_kind() const { return kind_; }
    virtual bool DeleteObject() = 0;

protected:
    explicit CGdiObject(kind k) : kind_(k) {}

private:
    kind kind_;
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(kind::pen) {}
    CPen(int style, int width, COLORREF colour) : CPen() { CreatePen(style, width, colour); }
    // Styles PS_SOLID and PS_NULL; a width of 0 or 1 draws 1-pixel lines.
    bool CreatePen(int style, int width, COLORREF colour);
    bool DeleteObject() override;

    bool created() const { return created_; }
    int style() const { return style_; }
    int width() const { return width_; }
    COLORREF colour() const { return colour_; }

private:
    bool created_ = false;
    int style_ = PS_SOLID;
    int width_ = 1;
    COLORREF colour_ = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(kind::brush) {}
    explicit CBrush(COLORREF colour) : CBrush() { CreateSolidBrush(colour); }
    bool CreateSolidBrush(COLORREF colour);
    bool CreateNullBrush();
    bool DeleteObject() override;

    bool created() const { return created_; }
    bool hollow() const { return hollow_; }
    COLORREF colour() const { return colour_; }

private:
    bool created_ = false;
    bool hollow_ = false;
    COLORREF colour_ = 0;
};

using HBRUSH = const CBrush*;

class CRgn : public CGdiObject {
public:
    CRgn() : CGdiObject(kind::region) {}
    bool CreateRectRgn(int left, int top, int right, int bottom);
    bool CreateRectRgnIndirect(const CRect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }
    void SetRectRgn(int left, int top, int right, int bottom);
    // dest = a op b (b unused for RGN_COPY); answers the result's kind.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int OffsetRgn(int dx, int dy);
    bool PtInRegion(int x, int y) const { return rgn_.contains({x, y}); }
    bool RectInRegion(const CRect& r) const { return rgn_.intersects(r); }
    int GetRgnBox(CRect* box) const;
    bool DeleteObject() override;

    const qv::gui::region& pixels() const { return rgn_; }
    void set_pixels(const qv::gui::region& r) { rgn_ = r; }
    static int kind_of(const qv::gui::region& r);

private:
    qv::gui::region rgn_;
};

// Displays here are 32 bits deep, so palettes never change a pixel; the
// class exists for code that makes one before it knows the depth.
class CPalette : public CGdiObject {
public:
    CPalette() : CGdiObject(kind::palette) {}
    bool CreateHalftonePalette(class CDC* dc);
    bool DeleteObject() override;
    bool created() const { return created_; }

private:
    bool created_ = false;
};
