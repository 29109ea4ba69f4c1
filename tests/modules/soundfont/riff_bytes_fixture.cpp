/*
 * Builds RIFF images from the inside out: each call returns finished bytes that the next one
 * wraps. Numbers are written low byte first. Lists and forms are ordinary chunks whose data starts
 * with a four-letter type.
 */
#include "riff_bytes_fixture.h"

namespace riff_bytes {

void put16(bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bytes chunk(const char* id, const bytes& data, uint32_t size) {
    bytes b(id, id + 4);
    put32(b, size);
    b.insert(b.end(), data.begin(), data.end());
    // Follows the real data length, whatever `size` claims. The pad is left out of this chunk's
    // own size but counted in its parent's.
    if (data.size() % 2) b.push_back(0);
    return b;
}

bytes chunk(const char* id, const bytes& data) {
    return chunk(id, data, static_cast<uint32_t>(data.size()));
}

static bytes join(const char* type, const std::vector<bytes>& children) {
    bytes b(type, type + 4);
    for (const bytes& c : children) b.insert(b.end(), c.begin(), c.end());
    return b;
}

bytes list(const char* type, const std::vector<bytes>& children) {
    return chunk("LIST", join(type, children));
}
bytes list(const char* type, std::initializer_list<bytes> children) {
    return list(type, std::vector<bytes>(children));
}
bytes form(const char* type, const std::vector<bytes>& children) {
    return chunk("RIFF", join(type, children));
}
bytes form(const char* type, std::initializer_list<bytes> children) {
    return form(type, std::vector<bytes>(children));
}

} // namespace riff_bytes
