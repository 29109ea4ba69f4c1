/*
 * Appends tagged byte blocks to an archive and, on loading, takes everything left in it into
 * memory and cuts that back into whole blocks.
 */
#include "document/chunk_blocks.h"

#include "engine/byte_order.h"
#include "framework/CArchive.h"


void write_chunk_block(CArchive& ar, const chunk_block& block) {
    ar << block.tag << static_cast<int32_t>(block.bytes.size());
    if (!block.bytes.empty()) ar.Write(block.bytes.data(), block.bytes.size());
}

std::vector<chunk_block> read_chunk_blocks(CArchive& ar) {
    std::vector<uint8_t> rest(static_cast<size_t>(ar.GetBytesLeft()));
    if (!rest.empty()) rest.resize(ar.Read(rest.data(), rest.size()));
    std::vector<chunk_block> blocks;
    size_t at = 0;
    // The offset never passes the end, so the subtraction cannot wrap; fewer than 8 bytes cannot
    // hold a tag and a length.
    while (rest.size() - at >= 8) {
        chunk_block b;
        b.tag = static_cast<int32_t>(read_le32(rest.data() + at));
        const auto length = static_cast<int32_t>(read_le32(rest.data() + at + 4));
        at += 8;
        // With 20 bytes left after the header, a length of 20 is taken and 21 ends the loop.
        if (length < 0 || static_cast<size_t>(length) > rest.size() - at) break;
        b.bytes.assign(rest.begin() + static_cast<std::ptrdiff_t>(at),
                       rest.begin() + static_cast<std::ptrdiff_t>(at) + length);
        at += static_cast<size_t>(length);
        blocks.push_back(std::move(b));
    }
    return blocks;
}
