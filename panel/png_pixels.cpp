// Decoded PNG rows into the skin pixel formats, for the PNG readers of
// every system (colour types as PNG numbers them).

#include "panel/png_images.h"

#include <cstring>

namespace {

// One row into the output format; the colour type decided once a row.
template <int colour_type>
void png_row_to_pixels(const uint8_t* r, int width, uint8_t* o, bool grey) {
    // 0 grey, 4 grey with alpha, 2 RGB, 6 RGB with alpha.
    constexpr int in = colour_type == 0 ? 1 : colour_type == 4 ? 2 : colour_type == 2 ? 3 : 4;
    for (int x = 0; x < width; ++x, r += in) {
        uint8_t b, g, red, t = 0, value; // t: 255 - alpha
        if constexpr (colour_type == 0) {
            b = g = red = value = r[0];
        } else if constexpr (colour_type == 4) {
            b = g = red = value = r[0];
            t = r[1];
        } else if constexpr (colour_type == 2) {
            b = r[0], g = r[1], red = r[2];
            value = b; // a grey reading of colour takes the blue
        } else {
            b = r[0], g = r[1], red = r[2], t = r[3];
            value = g;
        }
        if (grey) {
            o[x] = value;
            continue;
        }
        uint8_t* p = o + 4 * size_t(x);
        p[0] = b, p[1] = g, p[2] = red, p[3] = t;
    }
}

} // namespace

void png_rows_to_pixels(const uint8_t* const* rows, int width, int height, int colour_type, uint8_t* out, bool grey) {
    for (int y = 0; y < height; ++y) {
        uint8_t* o = out + size_t(y) * size_t(width) * (grey ? 1 : 4);
        switch (colour_type) {
        case 0: png_row_to_pixels<0>(rows[y], width, o, grey); break;
        case 4: png_row_to_pixels<4>(rows[y], width, o, grey); break;
        case 2: png_row_to_pixels<2>(rows[y], width, o, grey); break;
        case 6: png_row_to_pixels<6>(rows[y], width, o, grey); break;
        default: std::memset(o, 0, size_t(width) * (grey ? 1 : 4)); break;
        }
    }
}
