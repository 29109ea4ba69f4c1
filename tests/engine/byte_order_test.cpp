#include "engine/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteOrder, ChunkAndFileHeadersTurnTheirWords) {
    // "MThd", length 6, format 1, 2 tracks, division 96 as stored on disk.
    unsigned char file[16] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96, 0, 0};
    swap_file_header(file);
    uint32_t words[4];
    std::memcpy(words, file, 16);
    EXPECT_EQ(words[0], 0x4D546864u); // 'MThd' as a big-endian number
    EXPECT_EQ(words[1], 6u);
    EXPECT_EQ(file[9], 1); // the 16-bit fields are left as they were
    unsigned char chunk[8] = {'M', 'T', 'r', 'k', 0, 0, 1, 2};
    swap_chunk_header(chunk);
    std::memcpy(words, chunk, 8);
    EXPECT_EQ(words[1], 0x102u);
    uint32_t w = 0x11223344u;
    swap_word(w);
    EXPECT_EQ(w, 0x44332211u);
}
