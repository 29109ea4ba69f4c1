// Skin images come from patches and skin folders: any bytes must decode to
// a whole image of the stated size within the picture bounds, or to none
// with the reason why, in colour and in grey.
#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "panel/png_images.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool grey : {false, true}) {
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        qv::file_refusal why;
        png_read_memory(data, size, w, h, px, grey, &why);
        if (px.empty() != bool(why) || (px.empty() && why.detail.IsEmpty())) std::abort();
        if (px.empty()) continue;
        if (w < 1 || h < 1 || w > png_max_extent || h > png_max_extent) std::abort();
        if (uint64_t(w) * uint64_t(h) > qv::max_picture_pixels) std::abort();
        if (px.size() != size_t(w) * size_t(h) * (grey ? 1 : 4) + (grey ? 4 : 0)) std::abort();
    }
    return 0;
}
