#pragma once
// A 32-bit device-independent section: pixels 0x00RRGGBB (bytes B, G, R, X in
// memory), rows top-down or bottom-up. Its bits are exposed; every drawing
// call writes into them at once, so code may mix its own pixel loops with
// device-context drawing.

#include "framework/gui/gdi_objects.h"

#include <memory>
#include <vector>

namespace qv::gui {

// The pixel store of a bitmap; shared with the device contexts it is
// selected into, so a bitmap destroyed while selected leaves no dangling DC.
struct surface {
    int width = 0;
    int height = 0;
    bool bottom_up = false;
    std::vector<uint32_t> pixels;

    // Row y counted from the top of the image.
    uint32_t* row(int y) { return pixels.data() + size_t(bottom_up ? height - 1 - y : y) * size_t(width); }
    const uint32_t* row(int y) const {
        return pixels.data() + size_t(bottom_up ? height - 1 - y : y) * size_t(width);
    }
    CRect bounds() const { return {0, 0, width, height}; }
};

enum class dib_rows { top_down, bottom_up };

} // namespace qv::gui

class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(kind::bitmap) {}
    CBitmap(CBitmap&& o) noexcept : CGdiObject(kind::bitmap), surf_(std::move(o.surf_)) {}
    CBitmap& operator=(CBitmap&& o) noexcept {
        surf_ = std::move(o.surf_);
        return *this;
    }

    // Fails (and stays empty) for sizes below 1 or above 16384. The pixels
    // start black.
    bool CreateSection(int width, int height, qv::gui::dib_rows rows = qv::gui::dib_rows::top_down);
    // A top-down section; the device context only says the format (always 32-bit).
    bool CreateCompatibleBitmap(class CDC* dc, int width, int height);
    // A picture of the library's resource table, ("BITMAP", id), stored as PNG.
    bool LoadBitmap(int resource_id);
    bool DeleteObject() override;
    bool IsEmpty() const { return !surf_; }

    int GetWidth() const { return surf_ ? surf_->width : 0; }
    int GetHeight() const { return surf_ ? surf_->height : 0; }
    CSize GetSize() const { return {GetWidth(), GetHeight()}; }
    bool IsBottomUp() const { return surf_ && surf_->bottom_up; }
    // The first pixel in memory: the top row, or the bottom row of a
    // bottom-up section. Null while empty.
    uint32_t* GetBits() { return surf_ ? surf_->pixels.data() : nullptr; }
    const uint32_t* GetBits() const { return surf_ ? surf_->pixels.data() : nullptr; }
    // Bytes from one row in memory to the next (rows are never padded).
    int GetStride() const { return GetWidth() * 4; }
    // 0x00RRGGBB at (x, y) counted from the top; 0 outside.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t pixel);

    const std::shared_ptr<qv::gui::surface>& shared_surface() const { return surf_; }
    void adopt_surface(std::shared_ptr<qv::gui::surface> s) { surf_ = std::move(s); }

private:
    std::shared_ptr<qv::gui::surface> surf_;
};
