#include "panel/SkinBitmapRef.h"

SkinBitmapRef::SkinBitmapRef(CAnimBitmap* image) : image_(image) {
    if (image_) ++image_->ref_count;
}

SkinBitmapRef& SkinBitmapRef::operator=(const SkinBitmapRef& o) {
    if (this != &o) {
        SkinBitmapRef keep(o); // o may hold the last reference to our own image
        Release();
        image_ = keep.image_;
        if (image_) ++image_->ref_count;
    }
    return *this;
}

void SkinBitmapRef::Release() {
    if (image_ && --image_->ref_count <= 0) delete image_;
    image_ = nullptr;
}
