#pragma once
// Byte order of big-endian file records (the MIDI file reader's chunk and
// header records), turned in place on this little-endian machine.

#include "engine/helpers.h"

#include <cstdint>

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
