#pragma once
// Blending in linear light: the gamma table G (byte to linear, 0..16384)
// and its inverse. Built once at start-up, before the first drawing, then
// only read (any thread may read).

#include <cstdint>

// G[i] = trunc((i / 255)^2.2 x 16384 + 0.5), with 1/255 and 2.2 as single
// precision has them, and the
// midpoints between neighbours that the inverse searches. Once per
// process; later calls find them built.
void build_gamma_tables();
const int32_t* gamma_table();
const int32_t* gamma_midpoints();

// The byte whose linear value is nearest to v, the lower one on a tie; 0
// for v <= 0.
int linear_to_byte(int32_t v);
