// Images stored in patches come from outside: any bytes at any stored
// version give an image of whole pixels with its geometry inside it, or a
// failed read, and nothing else.
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "panel/CAnimBitmap.h"
#include "panel/png_images.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int versions[] = {94960, CSkinBitmap::png_since, CAnimBitmap::padding_since,
                                   CSkinBitmap::kind_since};
    document_version_scope scope(versions[data[0] % 4]);
    CMemFile f(data + 1, size - 1);
    CArchive ar(&f, CArchive::load);
    CAnimBitmap b;
    try {
        b.Serialize(ar);
    } catch (const CArchiveException&) {
        return 0;
    }
    b.DecodeStored();
    if (b.pad_left < 0 || b.pad_right < 0 || b.pad_top < 0 || b.pad_bottom < 0) std::abort();
    if (!b.HasPixels()) return 0;
    if (b.width < 1 || b.height < 1 || b.width > png_max_extent || b.height > png_max_extent) std::abort();
    size_t n = size_t(b.width) * size_t(b.height);
    if (b.Pixels().size() < (b.kind == 1 ? n : n * 4)) std::abort();
    if (b.frame_width < 1 || b.frame_width > b.width || b.frame_height < 1 || b.frame_height > b.height) std::abort();
    if (b.last_frame < 0 || (b.last_frame + 1) * b.frame_height > b.height) std::abort();
    const CRect& r = b.handle_rect;
    if (r.left < 0 || r.top < 0 || r.right > b.width || r.bottom > b.height) std::abort();
    return 0;
}
