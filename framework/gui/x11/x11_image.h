#pragma once
// Shows a root's retained pixels in its X window: through a shared-memory
// image when the server offers MIT-SHM and the segment attaches (a local
// server), else with plain XPutImage. Only the rectangles asked for are
// sent. UI thread only.

#include "framework/gui/CBitmap.h"
#include "framework/gui/region.h"
#include "framework/gui/x11/x11_library.h"

namespace qv::gui {

// How the display's visual stores a pixel.
struct x11_format {
    Visual* visual = nullptr;
    int depth = 0;
    unsigned long red = 0, green = 0, blue = 0; // masks
    bool direct = false; // our 0x00RRGGBB words, as they are in memory
};

class x11_image {
public:
    x11_image(const x11_api& x, Display* d, const x11_format& f, bool try_shm);
    ~x11_image();
    x11_image(const x11_image&) = delete;
    x11_image& operator=(const x11_image&) = delete;

    void put(Window w, GC gc, const surface& pixels, const region& rects);
    bool shared() const { return shm_image_ != nullptr; }

private:
    bool make_shared(int width, int height);
    void drop_shared();
    void fill(XImage* img, const surface& s, const CRect& r, CPoint at);
    void put_plain(Window w, GC gc, const surface& s, const CRect& r);

    const x11_api& x_;
    Display* d_;
    x11_format f_;
    bool try_shm_;
    XImage* shm_image_ = nullptr;
    XShmSegmentInfo shm_{};
};

} // namespace qv::gui
