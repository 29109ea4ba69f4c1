/*
 * Sends damaged rectangles of a surface to an X window, through a shared memory segment when one
 * can be set up and through ordinary images otherwise. put tries make_shared first, which keeps
 * one image of the surface's size and replaces it when the size changes. If any step of the setup
 * fails, try_shm_ goes false and this object stays with put_plain. Both ways use fill to turn
 * surface pixels into the visual's layout where a straight send won't do.
 */
#include "framework/gui/x11/x11_image.h"

#include "framework/gui/x11/x11_error_trap.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace qv::gui {

namespace {

// A channel of 8 bits placed under a mask of the visual.
unsigned long place(uint32_t v8, unsigned long mask) {
    // An empty mask has no lowest set bit for the loop below to find.
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    // Narrow channels lose their low bits: under mask 0xF800 shift is 11 and bits is 5, so 0xFF
    // becomes 31 and lands as 0xF800.
    unsigned long v = bits >= 8 ? (unsigned long)v8 << (bits - 8) : (unsigned long)v8 >> (8 - bits);
    return (v << shift) & mask;
}

void destroy_image(XImage* img) {
    if (img) img->f.destroy_image(img);
}

} // namespace

x11_image::x11_image(const x11_api& x, Display* d, const x11_format& f, bool try_shm)
    : x_(x), d_(d), f_(f), try_shm_(try_shm) {}

// The connection must still be open here, as dropping a segment sends a detach request.
x11_image::~x11_image() { drop_shared(); }

bool x11_image::make_shared(int width, int height) {
    if (shm_image_ && shm_image_->width == width && shm_image_->height == height) return true;
    drop_shared();
    if (!try_shm_) return false;
    XImage* img = x_.XShmCreateImage(d_, f_.visual, unsigned(f_.depth), ZPixmap, nullptr, &shm_, unsigned(width),
                                     unsigned(height));
    // The assignment is also the result: this call fails and later ones stop at the try_shm_ test.
    if (!img) return try_shm_ = false;
    shm_.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(img->height), IPC_CREAT | 0600);
    if (shm_.shmid < 0) {
        destroy_image(img);
        return try_shm_ = false;
    }
    void* at = shmat(shm_.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        destroy_image(img);
        return try_shm_ = false;
    }
    shm_.shmaddr = img->data = static_cast<char*>(at);
    shm_.readOnly = False;
    bool ok;
    {
        x11_error_trap trap(x_, d_);
        // XShmAttach returning true only means the request went out; a refusal by the server comes
        // back as an X error, which sync_ok waits for.
        ok = x_.XShmAttach(d_, &shm_) && trap.sync_ok();
    }
    // Marked for removal at once: the segment goes when both sides let go,
    // even if this process ends without a word.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    if (!ok) {
        // A server elsewhere cannot reach our memory: plain images from now on.
        img->data = nullptr;
        destroy_image(img);
        shmdt(at);
        return try_shm_ = false;
    }
    shm_image_ = img;
    return true;
}

void x11_image::drop_shared() {
    if (!shm_image_) return;
    {
        x11_error_trap trap(x_, d_);
        x_.XShmDetach(d_, &shm_);
        trap.sync_ok();
    }
    // destroy_image would pass data to free, but this memory came from shmat, so the pointer is
    // cleared first and the segment detached separately.
    shm_image_->data = nullptr;
    destroy_image(shm_image_);
    shm_image_ = nullptr;
    shmdt(shm_.shmaddr);
    shm_ = XShmSegmentInfo{};
}

// r is in surface coordinates and must lie inside the surface; at is where its top left corner
// lands in img. With r.top 10 and at.y 0, surface row 10 goes to image row 0.
void x11_image::fill(XImage* img, const surface& s, const CRect& r, CPoint at) {
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = s.row(y) + r.left;
        if (f_.direct) {
            std::memcpy(img->data + size_t(at.y + y - r.top) * size_t(img->bytes_per_line) + size_t(at.x) * 4, src,
                        size_t(r.Width()) * 4);
            continue;
        }
        for (int x = 0; x < r.Width(); ++x) {
            uint32_t p = src[x];
            unsigned long v = place((p >> 16) & 0xFF, f_.red) | place((p >> 8) & 0xFF, f_.green) | place(p & 0xFF, f_.blue);
            img->f.put_pixel(img, at.x + x, at.y + y - r.top, v);
        }
    }
}

void x11_image::put_plain(Window w, GC gc, const surface& s, const CRect& r) {
    // Xlib would read the pixels in storage order, so a bottom-up surface has to go through the
    // row by row copy below.
    if (f_.direct && !s.bottom_up) {
        // The retained pixels are sent as they are.
        XImage* img = x_.XCreateImage(d_, f_.visual, unsigned(f_.depth), ZPixmap, 0,
                                      reinterpret_cast<char*>(const_cast<uint32_t*>(s.pixels.data())),
                                      unsigned(s.width), unsigned(s.height), 32, s.width * 4);
        if (!img) return;
        x_.XPutImage(d_, w, gc, img, r.left, r.top, r.left, r.top, unsigned(r.Width()), unsigned(r.Height()));
        // The buffer still belongs to the surface and must not be freed with the image.
        img->data = nullptr;
        destroy_image(img);
        return;
    }
    XImage* img = x_.XCreateImage(d_, f_.visual, unsigned(f_.depth), ZPixmap, 0, nullptr, unsigned(r.Width()),
                                  unsigned(r.Height()), 32, 0);
    if (!img) return;
    // Allocated with malloc because destroy_image releases it with free; the row length is the one
    // Xlib worked out from the 0 passed above.
    img->data = static_cast<char*>(std::malloc(size_t(img->bytes_per_line) * size_t(img->height)));
    if (img->data) {
        fill(img, s, r, CPoint(0, 0));
        x_.XPutImage(d_, w, gc, img, 0, 0, r.left, r.top, unsigned(r.Width()), unsigned(r.Height()));
    }
    destroy_image(img); // frees the data too
}

void x11_image::put(Window w, GC gc, const surface& s, const region& rects) {
    if (make_shared(s.width, s.height)) {
        for (CRect r : rects.rects()) {
            // Clipping keeps fill within the surface's rows, and a rectangle wholly outside is
            // skipped.
            if (!r.IntersectRect(r, s.bounds())) continue;
            // The shared image is as large as the surface, so each rectangle keeps its own
            // position and several can wait in it without overwriting one another's place.
            fill(shm_image_, s, r, r.TopLeft());
            x_.XShmPutImage(d_, w, gc, shm_image_, r.left, r.top, r.left, r.top, unsigned(r.Width()),
                            unsigned(r.Height()), False);
        }
        // The server reads the segment later: done before we write it again.
        x_.XSync(d_, False);
        return;
    }
    for (CRect r : rects.rects())
        if (r.IntersectRect(r, s.bounds())) put_plain(w, gc, s, r);
}

} // namespace qv::gui
