/*
 * Turns a small map of characters into a bitmap on the first call and returns that same bitmap on
 * later ones.
 */
#include "panel/bmp_placeholder.h"

#include <cstring>

namespace {

// . invisible, # dark grey, o white, r red.
constexpr const char* rows[bmp_placeholder_height] = {
    "#########.....",
    "#ooooooo##....",
    "#ooooooo#o#...",
    "#ooooooo#oo#..",
    "#ooooooo#####.",
    "#oooooooooooo#",
    "#oorrooooorro#",
    "#ooorrooorroo#",
    "#oooorrorrooo#",
    "#ooooorrroooo#",
    "#oooorrorrooo#",
    "#ooorrooorroo#",
    "#oorrooooorro#",
    "#oooooooooooo#",
    "#oooooooooooo#",
    "##############",
};

// The top byte is 0 for visible colours and 0xFF for the invisible one, so it counts transparency,
// not opacity.
uint32_t pixel(char c) {
    switch (c) {
    case '#': return 0x00505050;
    case 'o': return 0x00F4F4F4;
    case 'r': return 0x00C02020;
    default: return 0xFF000000;
    }
}

} // namespace

const CSkinBitmap& bmp_placeholder() {
    // The static initialiser runs once, and as nothing deletes the bitmap, references to it stay
    // good even during static destruction.
    static const CSkinBitmap* picture = [] {
        auto* b = new CSkinBitmap; // lives as long as the process
        b->Create(bmp_placeholder_width, bmp_placeholder_height);
        for (int y = 0; y < bmp_placeholder_height; ++y)
            for (int x = 0; x < bmp_placeholder_width; ++x) {
                const uint32_t v = pixel(rows[y][x]);
                // Four bytes per pixel: x = 3, y = 2 lands at (2 * 14 + 3) * 4 = 124.
                std::memcpy(b->pixels.data() + (size_t(y) * bmp_placeholder_width + size_t(x)) * 4, &v, 4);
            }
        return b;
    }();
    return *picture;
}
