// Answers two modules; the property record must arrive zero-filled.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int32_t getModuleProperties(int32_t index, void* record) {
    static const unsigned char zero[24] = {};
    if (std::memcmp(record, zero, sizeof zero) != 0) return 0;
    std::memset(record, 0xab, 24);
    return index < 2 ? 1 : 0;
}
