// The stored form of a skin image in the patch document.
#include "panel/CSkinBitmap.h"

#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "panel/png_images.h"

#include <cstdint>

QV_IMPLEMENT_SERIAL(CSkinBitmap, CObject, 1)

namespace {

// What is wrong with a stored image, said when it is first used.
CString stored_problem(const qv::file_refusal& why) {
    return why.detail.IsEmpty() ? CString("no pixels") : why.detail;
}

// Writing a document of a version that cannot hold the image fails whole.
[[noreturn]] void refuse(const char* why) { throw CArchiveException(CArchiveException::genericException, why); }

} // namespace

void CSkinBitmap::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        store(ar);
        return;
    }
    const int v = document_file_version();
    int32_t h = 0, w = 0, k = 0;
    ar >> h >> w >> name;
    if (v >= kind_since) ar >> k;
    Free();
    width = height = 0;
    kind = k;
    problem = CString();
    const bool known_kind = k == 0 || k == 1;
    if (v >= png_since) {
        int32_t n = 0;
        ar >> n;
        if (n <= 0) return;
        ar.EnsureAvailable(uint64_t(n));
        auto png = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(n));
        ar.Read(png->data(), png->size());
        // Decoded when first drawn: opening an instance does not pay for it.
        if (known_kind)
            stored_png_ = std::move(png);
        else
            problem = stored_problem(qv::file_refusal::unusable_file({}, CString::Formatted("an image of kind %d", k)));
        return;
    } else {
        int32_t m = 0, skipped = 0;
        ar >> m >> skipped;
        if (m <= 0) return;
        // Pixels announced beyond the bytes left fail the read like any
        // other cut-short field; a count other than width x height leaves
        // the image without pixels.
        ar.EnsureAvailable(uint64_t(m), 4);
        std::vector<uint8_t> raw(static_cast<size_t>(m) * 4);
        ar.Read(raw.data(), raw.size());
        bool fits = kind == 0 && w >= 1 && h >= 1 && w <= png_max_extent && h <= png_max_extent &&
                    int64_t(w) * h == m;
        if (fits && uint64_t(m) > qv::max_picture_pixels)
            problem = stored_problem({qv::file_refusal::too_large, {},
                                      CString::Formatted("%d x %d pixels, above the limit of %llu pixels", w, h,
                                                         static_cast<unsigned long long>(qv::max_picture_pixels))});
        else if (fits)
            pixels = std::move(raw);
        else
            problem = stored_problem(qv::file_refusal::unusable_file({}, "damaged (its pixels do not fit its size)"));
    }
    if (HasPixels()) {
        width = w;
        height = h;
    }
}

void CSkinBitmap::DecodeStored() {
    if (!stored_png_) return;
    qv::file_refusal why;
    picture_ = decoded_skin_picture(stored_png_, kind == 1, &why);
    stored_png_.reset();
    if (picture_) {
        width = picture_->width;
        height = picture_->height;
        OnDecoded();
    } else {
        problem = stored_problem(why);
    }
}

void CSkinBitmap::store(CArchive& ar) {
    DecodeStored();
    const int v = document_file_version();
    if (v < kind_since && kind != 0) refuse("grey images are stored from version 95163 on");
    ar << int32_t(height) << int32_t(width) << name;
    if (v >= kind_since) ar << int32_t(kind);
    if (v >= png_since) {
        if (!HasPixels()) {
            ar << int32_t(0);
            return;
        }
        CMemFile png;
        png_write_stream(png, width, height, Pixels().data(), kind == 1);
        if (png.GetLength() == 0 || png.GetLength() > uint64_t(INT32_MAX)) refuse("the image does not encode");
        ar << int32_t(png.GetLength());
        ar.Write(png.GetData(), size_t(png.GetLength()));
    } else {
        int32_t m = HasPixels() ? width * height : 0;
        ar << m << int32_t(0);
        if (m > 0) ar.Write(Pixels().data(), size_t(m) * 4);
    }
}
