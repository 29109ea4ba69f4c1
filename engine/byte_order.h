#pragma once
// Byte order of file records. Big-endian records (the MIDI file reader's
// chunk and header records) are turned in place on this little-endian
// machine; little-endian records (RIFF chunks, SoundFont records) are read
// field by field at their offsets, never through a struct cast.

#include "engine/helpers.h"

#include <cstdint>
#include <cstring>

inline void swap_word(uint32_t& w) {
    swap_bytes32(&w, 1);
}
// An 8-byte chunk header: id and length.
inline void swap_chunk_header(void* header) {
    swap_bytes32(header, 2);
}
// The 16-byte "MThd" record: its first two words (id and length); the 16-bit
// fields after them are the reader's to turn.
inline void swap_file_header(void* header) {
    swap_bytes32(header, 2);
}

inline uint16_t read_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t read_le16s(const uint8_t* p) {
    return static_cast<int16_t>(read_le16(p));
}
inline uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// A four-character code as it lies in a RIFF file: the first character in
// the lowest byte.
constexpr uint32_t fourcc_le(const char* code) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}
