/*
 * Loads skin images from PNG or BMP files and composites them into the bitmap selected in a device
 * context. The three blend methods share blit, which cuts the rectangle to the clip box, the image
 * and the target, then calls a lambda for each pixel left. The kind decides which operations
 * apply: a colour image ignores tinting, a grey one ignores the alpha and gamma copies. Free comes
 * first in both LoadFile and Create, so no decoded or cached picture survives a change of pixels
 * there.
 */
#include "panel/CSkinBitmap.h"

#include "framework/gui/CDC.h"
#include "engine/helpers.h"
#include "framework/input_file.h"
#include "panel/bmp_images.h"
#include "panel/png_images.h"
#include "panel/skin_gamma.h"

#include <algorithm>
#include <cstring>

CSkinBitmap::~CSkinBitmap() = default;

uint32_t CSkinBitmap::GetPixel(int column, int row) const {
    size_t i = (size_t(row) * size_t(width) + size_t(column)) * 4;
    const std::vector<uint8_t>& p = Pixels();
    // Guards the buffer, not the row: in an image 10 wide, column 10 of row 0 gives offset 40, the
    // first pixel of row 1.
    if (kind != 0 || column < 0 || row < 0 || i + 4 > p.size()) return 0;
    uint32_t v;
    std::memcpy(&v, p.data() + i, 4);
    return v;
}

uint8_t CSkinBitmap::GetGrey(int column, int row) const {
    size_t i = size_t(row) * size_t(width) + size_t(column);
    const std::vector<uint8_t>& p = Pixels();
    return kind == 1 && column >= 0 && row >= 0 && i < p.size() ? p[i] : 0;
}

// Changes its arguments in place, even when it answers false. Cuts at the right and bottom only
// shorten the copy; cuts at the left and top also advance the source. With the clip starting at
// 10, x 4, width 20 and src_x 0 become x 10, width 14 and src_x 6.
bool CSkinBitmap::ClipCopy(const CDC* dc, int& x, int& y, int& width, int& height, int& src_x, int& src_y) {
    CRect clip;
    dc->GetClipBox(&clip);
    height = std::min(height, clip.bottom - y);
    if (height < 0) return false;
    width = std::min(width, clip.right - x);
    if (width < 0) return false;
    if (x < clip.left) {
        int f = std::min(clip.left, x + width);
        int d = f - x;
        // The copy ends at or before the clip's left edge, so nothing of it shows.
        if (x + width == f) return false;
        width -= d;
        x = f;
        src_x += d;
    }
    if (y < clip.top) {
        int f = std::min(clip.top, y + height);
        int d = f - y;
        if (y + height == f) return false;
        height -= d;
        y = f;
        src_y += d;
    }
    return width > 0 && height > 0;
}

template <typename Blend>
void CSkinBitmap::blit(CDC* dc, int x, int y, int w, int h, int sx, int sy, Blend blend) const {
    if (!dc || !HasPixels() || !ClipCopy(dc, x, y, w, h, sx, sy)) return;
    CBitmap* target = dc->GetCurrentBitmap();
    if (!target || target->IsEmpty()) return;
    qv::gui::surface& s = *target->shared_surface();
    // Clipping worked in logical coordinates; the viewport origin turns them into tile positions,
    // so x 30 with origin -20 lands in column 10.
    CPoint o = dc->GetViewportOrg();
    // Images and patches come from outside: the source stays inside the
    // pixels and the destination inside the tile.
    int x0 = std::max({0, -sx, -(x + o.x)});
    int y0 = std::max({0, -sy, -(y + o.y)});
    // Limits count from the rectangle's own left edge: an image 16 wide read from sx 10 yields at
    // most 6 columns, however large w is.
    int x1 = std::min({w, width - sx, s.width - (x + o.x)});
    int y1 = std::min({h, height - sy, s.height - (y + o.y)});
    for (int j = y0; j < y1; ++j) {
        uint32_t* dst = s.row(y + o.y + j) + (x + o.x);
        for (int i = x0; i < x1; ++i) dst[i] = blend(sx + i, sy + j, dst[i]);
    }
}

namespace {

uint32_t channel(uint32_t v, int shift) { return (v >> shift) & 0xFF; }

// Moves from c towards d by w / 16384 in the table's linear values, then converts back to a byte.
// c and d index the table, and table differences must stay below 131072, or the product overflows
// an int at full weight.
int mix_linear(int c, int d, int w) {
    const int32_t* g = gamma_table();
    return linear_to_byte(g[c] + (g[d] - g[c]) * w / 16384);
}

} // namespace

void CSkinBitmap::AlphaBlit(CDC* dc, int x, int y, int w, int h, int sx, int sy) const {
    if (kind != 0) return;
    blit(dc, x, y, w, h, sx, sy, [this](int px, int py, uint32_t d) {
        uint32_t s = GetPixel(px, py);
        int t = int(s >> 24);
        if (t == 0) return s & 0xFFFFFF;
        // The shift below divides by 256, so blending from 100 to 200 at t 255 would stop at 199;
        // returning d keeps invisible pixels exact.
        if (t == 255) return d;
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) {
            int c = int(channel(s, shift)), dc_ = int(channel(d, shift));
            out |= uint32_t((c + (((dc_ - c) * t) >> 8)) & 0xFF) << shift;
        }
        return out;
    });
}

void CSkinBitmap::GammaBlit(CDC* dc, int x, int y, int w, int h, int sx, int sy) const {
    if (kind != 0) return;
    blit(dc, x, y, w, h, sx, sy, [this](int px, int py, uint32_t d) {
        uint32_t s = GetPixel(px, py);
        int t = int(s >> 24);
        if (t == 0) return s & 0xFFFFFF;
        if (t == 255) return d;
        // Scales 0..255 to 0..16384, rounded to nearest: t 128 gives 8224.
        int wt = (t * 16384 + 127) / 255;
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= uint32_t(mix_linear(int(channel(s, shift)), int(channel(d, shift)), wt)) << shift;
        return out;
    });
}

void CSkinBitmap::TintBlit(CDC* dc, int x, int y, int w, int h, int sx, int sy, COLORREF colour) const {
    if (kind != 1) return;
    uint32_t c = qv::gui::pixel_from_colour(colour);
    blit(dc, x, y, w, h, sx, sy, [this, c](int px, int py, uint32_t d) {
        int o = GetGrey(px, py);
        if (o == 255) return c;
        if (o == 0) return d;
        // Coverage runs opposite to transparency, hence 255 - o: coverage 64 gives weight 12272,
        // so about three quarters of the destination stays.
        int wt = ((255 - o) * 16384 + 127) / 255;
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= uint32_t(mix_linear(int(channel(c, shift)), int(channel(d, shift)), wt)) << shift;
        return out;
    });
}

const CBitmap* CSkinBitmap::MakeGdiBitmap() {
    // The picture shows the pixels as they were at the first call; later writes do not reach it
    // until gdi_ is reset, as Free does.
    if (gdi_) return gdi_.get();
    if (kind != 0 || !HasPixels()) return nullptr;
    auto b = std::make_unique<CBitmap>();
    const std::vector<uint8_t>& px = Pixels();
    // The pixel vector is public and may be shorter than width x height; the row copy below would
    // read past its end.
    if (!b->CreateSection(width, height) || px.size() < size_t(width) * size_t(height) * 4) return nullptr;
    qv::gui::surface& s = *b->shared_surface();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = px.data() + size_t(y) * size_t(width) * 4;
        uint32_t* to = s.row(y);
        for (int x = 0; x < width; ++x) {
            uint32_t p;
            std::memcpy(&p, from + 4 * size_t(x), 4);
            to[x] = (p >> 24) == 0 ? p : 0; // anything not opaque is blacked out
        }
    }
    gdi_ = std::move(b);
    return gdi_.get();
}

bool CSkinBitmap::LoadFile(const CString& path, int key_x, int key_y, qv::file_refusal* why) {
    // Also drops picture_, which Pixels() would otherwise prefer to the pixels loaded below.
    Free();
    if (why) *why = {};
    if (file_extension(path).CompareNoCase("png") == 0) {
        int w = 0, h = 0;
        qv::file_refusal refused;
        png_read_file(path, w, h, pixels, kind == 1, &refused);
        width = pixels.empty() ? 0 : w;
        height = pixels.empty() ? 0 : h;
        if (why) *why = refused;
        // A file that opened counts as loaded, pixels or not.
        const bool opened = refused.why == qv::file_refusal::none || refused.why == qv::file_refusal::too_large ||
                            refused.why == qv::file_refusal::unusable;
        return !opened;
    }
    return load_bmp(path, key_x, key_y, why);
}

bool CSkinBitmap::load_bmp(const CString& path, int key_x, int key_y, qv::file_refusal* why) {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    if (!bmp_read_file(path, w, h, rgb, why)) return true;
    size_t n = rgb.size();
    if (kind == 1) {
        // The four extra bytes are zero and follow the last pixel, so a grey BMP's buffer is
        // longer than width x height.
        pixels.resize(n + 4, 0);
        for (size_t i = 0; i < n; ++i)
            pixels[i] = uint8_t(((rgb[i] >> 16 & 0xFF) + (rgb[i] >> 8 & 0xFF) + (rgb[i] & 0xFF)) / 3);
    } else {
        // A mask of another size would be read beyond its pixels: it counts
        // as missing, as does a key pixel outside the image.
        int mw = 0, mh = 0;
        std::vector<uint32_t> mask;
        bool masked = bmp_read_file(strip_extension(path) + "_mask.bmp", mw, mh, mask) && mw == w && mh == h;
        bool keyed = !masked && key_x >= 0 && key_x < w && key_y >= 0 && key_y < h;
        uint32_t key = keyed ? rgb[size_t(key_y) * size_t(w) + size_t(key_x)] : 0;
        pixels.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            uint32_t v = rgb[i];
            // A mask takes precedence over the key colour. Its red value becomes the transparency
            // byte: 0x40 gives 64 of 255.
            if (masked) v |= (mask[i] >> 16 & 0xFF) << 24; // red: black shows, white hides
            else if (keyed && v == key) v = 0xFF000000;
            std::memcpy(pixels.data() + 4 * i, &v, 4);
        }
    }
    width = w;
    height = h;
    return false;
}

void CSkinBitmap::Create(int w, int h) {
    Free();
    // The upper bound caps the buffer at 16384 x 16384 x 4 bytes, 1 GiB. A refused size leaves the
    // image without pixels.
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return;
    width = w;
    height = h;
    kind = 0;
    // The vector was just emptied, so resize fills it with zeros: opaque black.
    pixels.resize(size_t(w) * size_t(h) * 4);
}

// Leaves the sizes, kind and name alone, so Serialize zeroes the sizes itself afterwards. Only
// this image's hold on the shared picture ends; others keep theirs.
void CSkinBitmap::Free() {
    pixels.clear();
    pixels.shrink_to_fit();
    picture_.reset();
    stored_png_.reset();
    gdi_.reset();
}
