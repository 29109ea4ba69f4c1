#pragma once
// BMP images for skins, read by our own code: uncompressed 1, 4 and 8-bit
// palette images and 24 and 32-bit colour (32-bit also with the plain
// red-green-blue bit fields), bottom-up or top-down, with the core or any
// later info header. Other depths and compressed images are refused. The
// bytes come from skin folders, so every size and offset is checked against
// them before anything is read, and images beyond 8192 pixels a side or
// beyond the picture bounds of framework/input_bounds.h are refused.
// UI thread only (no shared state).

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {
struct file_refusal;
}

constexpr int bmp_max_extent = 8192;

// rgb gets width x height values R<<16 | G<<8 | B, top row first. False,
// with nothing set, for anything not read; *why (when given) then says why
// (the memory reader leaves its path empty).
bool bmp_read_memory(const void* data, size_t length, int& width, int& height, std::vector<uint32_t>& rgb,
                     qv::file_refusal* why = nullptr);
bool bmp_read_file(const CString& path, int& width, int& height, std::vector<uint32_t>& rgb,
                   qv::file_refusal* why = nullptr);
