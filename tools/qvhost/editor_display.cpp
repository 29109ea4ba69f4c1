/*
 * Drives the effect's headless display by sending one request code and its record at a time
 * through the effect's dispatcher. start() must succeed first: it stores the window handle and
 * size, and until then input, advance and picture fail without asking the effect. stop() clears
 * the handle, after which start() may be called again.
 */
#include "tools/qvhost/editor_display.h"

#include "framework/gui/CBitmap.h"
#include "framework/gui/png_codec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qvhost {

using namespace qv::test_display;

editor_display::~editor_display() { stop(); }

VstIntPtr editor_display::request(qv::test_display::request code, void* record) {
    return plugin_.dispatch(effVendorSpecific, test_display_index, code, record);
}

bool editor_display::start(int width, int height, const std::string& fonts_file) {
    // A running display is kept as it is: the new size and fonts are ignored and the answer is
    // still true.
    if (running()) return true;
    start_request r;
    r.width = width;
    r.height = height;
    r.fonts_file = fonts_file.c_str();
    // A zero handle is refused even when the request succeeds, because running() reads zero as
    // stopped.
    if (request(qv::test_display::start, &r) != 1 || r.host_window == 0) return false;
    host_window_ = r.host_window;
    width_ = width;
    height_ = height;
    return true;
}

bool editor_display::input(const input_request& r) {
    // The record travels as a non-const pointer, so the effect gets a copy and the caller's stays
    // unchanged.
    input_request copy = r;
    return running() && request(qv::test_display::input, &copy) == 1;
}

bool editor_display::advance(uint32_t ms) {
    advance_request r;
    r.ms = ms;
    return running() && request(qv::test_display::advance, &r) == 1;
}

std::vector<uint32_t> editor_display::picture() {
    if (!running()) return {};
    std::vector<uint32_t> pixels(size_t(width_) * size_t(height_));
    picture_request r;
    r.width = width_;
    r.height = height_;
    r.pixels = pixels.data();
    if (request(qv::test_display::picture, &r) != 1) return {};
    return pixels;
}

bool editor_display::write_png(const std::string& path) {
    const std::vector<uint32_t> pixels = picture();
    if (pixels.empty()) return false;
    CBitmap b;
    if (!b.CreateSection(width_, height_)) return false;
    // One block copy for the whole picture relies on both sides having rows of width_ pixels
    // without padding.
    std::memcpy(b.GetBits(), pixels.data(), pixels.size() * sizeof(uint32_t));
    return qv::gui::write_png_file(b, path.c_str());
}

void editor_display::stop() {
    if (!running()) return;
    request(qv::test_display::stop, nullptr);
    host_window_ = 0;
}

std::string pinned_fonts_file() {
#ifdef QV_PINNED_FONTS_FILE
    if (std::filesystem::exists(QV_PINNED_FONTS_FILE)) return QV_PINNED_FONTS_FILE;
#endif
    return {};
}

} // namespace qvhost
