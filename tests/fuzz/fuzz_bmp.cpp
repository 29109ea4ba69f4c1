// Skin folders hold BMP images and masks from anywhere: any bytes must give
// a whole image of the stated size or none.
#include "panel/bmp_images.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    if (!bmp_read_memory(data, size, w, h, rgb)) return 0;
    if (w < 1 || h < 1 || w > bmp_max_extent || h > bmp_max_extent) std::abort();
    if (rgb.size() != size_t(w) * size_t(h)) std::abort();
    for (uint32_t v : rgb)
        if (v > 0xFFFFFF) std::abort();
    return 0;
}
