#pragma once
// Pictures a patch carries, decoded once per process for identical stored
// bytes: every instance that loads a patch with the same PNG block shares
// one decoded picture, read-only. The cache holds the pictures weakly, so a
// picture goes with its last image. Any UI thread; a lock guards the cache
// (the audio thread never draws, so never takes it).

#include "framework/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {
struct file_refusal;
}

struct skin_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // the formats of CSkinBitmap
};

using skin_png_bytes = std::shared_ptr<const std::vector<uint8_t>>;

// The picture of the PNG bytes (grey or colour), decoded on its first ask;
// none when they do not decode, *why (when given) then saying why.
std::shared_ptr<const skin_picture> decoded_skin_picture(const skin_png_bytes& png, bool grey,
                                                         qv::file_refusal* why = nullptr);

// Pictures the cache still holds (for tests).
size_t cached_skin_picture_count();
