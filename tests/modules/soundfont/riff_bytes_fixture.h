#pragma once
// RIFF images built in memory for reader tests: chunks, "LIST" chunks and
// forms, with the pad byte after odd-sized data.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace riff_bytes {

using bytes = std::vector<uint8_t>;

void put16(bytes& b, uint32_t v);
void put32(bytes& b, uint32_t v);
// id and a 32-bit size (given, or the data's), the data and a pad byte when odd.
bytes chunk(const char* id, const bytes& data);
bytes chunk(const char* id, const bytes& data, uint32_t size);
bytes list(const char* type, std::initializer_list<bytes> children);
bytes list(const char* type, const std::vector<bytes>& children);
bytes form(const char* type, std::initializer_list<bytes> children);
bytes form(const char* type, const std::vector<bytes>& children);

} // namespace riff_bytes
