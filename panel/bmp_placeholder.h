#pragma once
// The little picture an image widget shows while it has no image: a frame
// with a broken-picture mark. UI thread only.

#include "panel/CSkinBitmap.h"

constexpr int bmp_placeholder_width = 14, bmp_placeholder_height = 16;

const CSkinBitmap& bmp_placeholder();
