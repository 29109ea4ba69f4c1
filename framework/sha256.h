#pragma once
// SHA-256 (FIPS 180-4), for naming patch files by their content. Not for
// secrets: nothing here is constant-time. Value type; any thread.

#include "framework/CString.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

class sha256 {
public:
    using digest = std::array<uint8_t, 32>;

    sha256();
    void update(const void* data, size_t size);
    // The digest of everything given; the object starts over afterwards.
    digest finish();

    // Lower-case hexadecimal, 64 characters.
    static CString hex(const digest& d);
    static CString hex_of(const void* data, size_t size);

private:
    void reset();
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_{};
    std::array<uint8_t, 64> block_{};
    size_t used_ = 0;
    uint64_t length_ = 0; // bytes
};

} // namespace qv
