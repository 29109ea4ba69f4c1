/*
 * Creates, loads and frees the shared pixel store behind a bitmap, and reads or writes single
 * pixels in it. CreateSection does the allocating here; the other creating calls go through it.
 */
#include "framework/gui/CBitmap.h"

#include "framework/gui/png_codec.h"
#include "framework/resources.h"

bool CBitmap::CreateSection(int width, int height, qv::gui::dib_rows rows) {
    if (!qv::gui::extent_ok(width, height)) return false;
    auto s = std::make_shared<qv::gui::surface>();
    s->width = width;
    s->height = height;
    s->bottom_up = rows == qv::gui::dib_rows::bottom_up;
    s->pixels.assign(size_t(width) * size_t(height), 0u);
    // Replaced only once complete, so a refused size leaves the former picture in place.
    surf_ = std::move(s);
    return true;
}

bool CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) { return CreateSection(width, height); }

bool CBitmap::LoadBitmap(int resource_id) {
    qv::resource_view res = qv::find_resource("BITMAP", resource_id);
    qv::gui::rgba_image img;
    if (!res || !qv::gui::decode_png(res.data, res.size, img)) return false;
    if (!CreateSection(img.width, img.height)) return false;
    // Rows are addressed from the top and row() maps them to memory; the mask clears the top byte.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) surf_->row(y)[x] = img.pixels[size_t(y) * img.width + x] & 0xFFFFFF;
    return true;
}

bool CBitmap::DeleteObject() {
    bool was = surf_ != nullptr;
    // Drops this object's share only; a device context holding the surface keeps the pixels alive.
    surf_.reset();
    return was;
}

uint32_t CBitmap::GetPixel(int x, int y) const {
    if (!surf_ || x < 0 || y < 0 || x >= surf_->width || y >= surf_->height) return 0;
    return surf_->row(y)[x];
}

void CBitmap::SetPixel(int x, int y, uint32_t pixel) {
    if (!surf_ || x < 0 || y < 0 || x >= surf_->width || y >= surf_->height) return;
    surf_->row(y)[x] = pixel & 0xFFFFFF;
}
