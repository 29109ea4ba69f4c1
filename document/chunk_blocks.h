#pragma once
// Tagged blocks that a bank chunk carries after its patch-memory stream, for
// state the stream has no field for (what per-program parameters learned,
// the state of nested plug-ins). Each block: int32 tag (four characters),
// int32 byte length, then the bytes, little-endian like the stream.
//
// A reader that stops at the stream's end never sees them. This one skips
// tags it does not know and stops at a block longer than what is left (a
// cut chunk, a host's padding): the blocks before it count. UI thread.

#include <cstdint>
#include <vector>

class CArchive;

struct chunk_block {
    int32_t tag = 0;
    std::vector<uint8_t> bytes;
};

void write_chunk_block(CArchive& ar, const chunk_block& block);
// The whole blocks from the archive's position to its end; the archive is
// read to its end.
std::vector<chunk_block> read_chunk_blocks(CArchive& ar);
