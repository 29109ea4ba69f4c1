/*
 * Locates the format, data and loop chunks of a RIFF file by hopping from one chunk header to the
 * next. Chunk bodies are skipped and sizes are handed back as stored, so the caller has to clip
 * them to the file.
 */
#include "modules/files/wave_chunks.h"

#include "framework/CFile.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

constexpr uint32_t id(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool read_at(CFile& f, uint64_t at, uint8_t* out, size_t n) {
    f.Seek(static_cast<int64_t>(at), CFile::begin);
    return f.Read(out, n) == n;
}

} // namespace

wave_chunks find_wave_chunks(CFile& file) {
    wave_chunks c;
    try {
        const uint64_t length = file.GetLength();
        uint8_t h[12];
        if (!read_at(file, 0, h, 12) || le32(h) != id("RIFF")) return c;
        c.riff = true;
        c.form = le32(h + 8);
        // The size field leaves out the first 8 bytes of the file, hence the 8 added in 64 bits; a
        // size beyond the real file is cut to its length.
        const uint64_t end = std::min<uint64_t>(length, 8 + static_cast<uint64_t>(le32(h + 4)));
        for (uint64_t at = 12; at + 8 <= end;) {
            if (!read_at(file, at, h, 8)) break;
            const uint32_t chunk_id = le32(h);
            const uint64_t size = le32(h + 4);
            wave_chunks::chunk* slot = chunk_id == id("fmt ")   ? &c.fmt
                                       : chunk_id == id("data") ? &c.data
                                       : chunk_id == id("smpl") ? &c.smpl
                                                                : nullptr;
            // A repeated chunk is passed over, so the first one wins.
            if (slot && !slot->found) *slot = {true, at + 8, size};
            if (c.fmt.found && c.data.found && c.smpl.found) break;
            // Chunk data is padded to an even length that the size omits: a 5-byte chunk at 12
            // puts the next header at 12 + 8 + 5 + 1 = 26.
            at += 8 + size + (size & 1);
        }
    } catch (const std::exception&) {
        // What was found before the read failed stands.
    }
    return c;
}
