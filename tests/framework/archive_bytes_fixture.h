#pragma once
// Hex helpers for byte fixtures: "ff fe 01" <-> bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

// Pairs of hex digits; blanks are ignored. Bad text throws std::invalid_argument.
std::vector<uint8_t> hex(const std::string& text);
// Lower-case pairs separated by blanks.
std::string hex_of(const std::vector<uint8_t>& bytes);
// The characters of an ASCII text as hex pairs, with a leading blank.
std::string ascii_hex(const char* text);

} // namespace qv::test
