#pragma once
// A skin image decoded into plain pixels, composited by our own code into
// the panel's back-buffer tile. Colour images (kind 0) hold 32-bit values
// T<<24 | R<<16 | G<<8 | B with T the transparency (0 opaque, 255
// invisible); grey images (kind 1) hold one coverage byte a pixel. Rows top
// first, unpadded. UI thread only.

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/gui/CBitmap.h"
#include "panel/skin_picture_cache.h"

#include <memory>
#include <vector>

class CDC;
namespace qv {
struct file_refusal;
}

class CSkinBitmap : public CObject {
    QV_DECLARE_SERIAL(CSkinBitmap)

public:
    CSkinBitmap() = default;
    CSkinBitmap(const CString& name, int kind) : kind(kind), name(name) {}
    ~CSkinBitmap() override;

    bool HasPixels() const { return !Pixels().empty(); }
    // The image's own pixels, or the shared picture of a stored image once
    // decoded.
    const std::vector<uint8_t>& Pixels() const { return picture_ ? picture_->pixels : pixels; }
    // True when there is no such file, it is no regular file, or it is no
    // image we read; a PNG that does not decode (or is beyond the picture
    // bounds) leaves an image without pixels (and answers false). *why
    // (when given) says why there are no pixels, naming the file.
    // A BMP colour image takes its transparency from the red of the mask
    // beside it (the name with "_mask.bmp"), else makes every pixel of the
    // key pixel's colour invisible (key x >= 0), else is opaque; a grey one
    // is the mean of the channels.
    bool LoadFile(const CString& path, int key_x, int key_y, qv::file_refusal* why = nullptr);
    // No bounds checks beyond the buffer: callers stay inside the image.
    uint32_t GetPixel(int column, int row) const;
    uint8_t GetGrey(int column, int row) const;

    // Copies a source rectangle to (x, y) in the context's logical
    // coordinates, into the bitmap selected into it. Alpha blends in the
    // pixels' own values, gamma in linear light; tint paints the colour (a
    // COLORREF) through a grey image's coverage.
    void AlphaBlit(CDC* dc, int x, int y, int width, int height, int src_x, int src_y) const;
    void GammaBlit(CDC* dc, int x, int y, int width, int height, int src_x, int src_y) const;
    void TintBlit(CDC* dc, int x, int y, int width, int height, int src_x, int src_y, COLORREF colour) const;

    // The copy's rectangle cut to the context's clip box; false when nothing
    // is left to draw.
    static bool ClipCopy(const CDC* dc, int& x, int& y, int& width, int& height, int& src_x, int& src_y);

    // A picture of the colours for drawing with the device context, every
    // pixel that is not opaque black. Made once; null without pixels.
    const CBitmap* MakeGdiBitmap();

    // The stored form in the patch document, at the version of the document
    // being read or written: height, width, name, the kind (from 95163 on),
    // then a PNG block (from 94961 on) or raw pixels. A PNG block is kept
    // as it is until DecodeStored; raw pixels whose count is not width x
    // height give none; data announced beyond the bytes left fails the
    // read. Versions before 95163 cannot store grey images (the write
    // throws).
    void Serialize(CArchive& ar) override;
    // A PNG block read but not decoded yet: decodes it (once per process
    // for the same bytes, shared read-only), so an instance that never
    // draws never pays for it. One that does not decode leaves no pixels
    // and says why in `problem`. Nothing for other images.
    void DecodeStored();
    bool HasUndecodedPicture() const { return stored_png_ != nullptr; }
    static constexpr int png_since = 94961;
    static constexpr int kind_since = 95163;

    // An uninitialised colour image; Free drops the pixels and the picture.
    void Create(int width, int height);
    void Free();

    int height = 0;
    int width = 0;
    int kind = 0; // 0 colour, 1 grey
    std::vector<uint8_t> pixels;
    CString name;
    // A stored image that gave no pixels: why, to be said at its first use
    // (then emptied).
    CString problem;

protected:
    // The pixels have just come from a stored picture.
    virtual void OnDecoded() {}
    std::unique_ptr<CBitmap> gdi_;

private:
    void store(CArchive& ar);
    bool load_bmp(const CString& path, int key_x, int key_y, qv::file_refusal* why);
    skin_png_bytes stored_png_;
    std::shared_ptr<const skin_picture> picture_;
    template <typename Blend>
    void blit(CDC* dc, int x, int y, int w, int h, int sx, int sy, Blend blend) const;
};
