#pragma once
// A holder of at most one counted reference to a skin image: copies add a
// reference, Release drops it and the holder that drops the count to 0
// deletes the image. UI thread only.

#include "panel/CAnimBitmap.h"

class SkinBitmapRef {
public:
    SkinBitmapRef() = default;
    // Takes a reference of its own to the image (null: empty).
    explicit SkinBitmapRef(CAnimBitmap* image);
    SkinBitmapRef(const SkinBitmapRef& o) : SkinBitmapRef(o.image_) {}
    SkinBitmapRef& operator=(const SkinBitmapRef& o);
    ~SkinBitmapRef() { Release(); }

    void Release();
    CAnimBitmap* get() const { return image_; }
    CAnimBitmap* operator->() const { return image_; }
    explicit operator bool() const { return image_ != nullptr; }

private:
    CAnimBitmap* image_ = nullptr;
};
