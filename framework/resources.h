#pragma once
// Module resources: byte blocks linked into the library at build time under
// (type, id), as the build's qv_embed_resource() function places them.

#include <cstddef>
#include <cstdint>

namespace qv {

struct resource_view {
    const unsigned char* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

resource_view find_resource(const char* type, int id);

// Registers one block; used by the generated resource files.
struct resource_registration {
    resource_registration(const char* type, int id, const unsigned char* data, size_t size);
};

} // namespace qv
