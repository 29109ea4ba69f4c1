/*
 * Converts byte fixtures between hex text and bytes, so tests can write archive contents readably
 * and compare them as text. ascii_hex puts a blank before each pair, so its result can be appended
 * to other hex text and passed to hex.
 */
#include "tests/framework/archive_bytes_fixture.h"

#include <cstdio>
#include <stdexcept>

namespace qv::test {

std::vector<uint8_t> hex(const std::string& text) {
    std::vector<uint8_t> out;
    // -1 means no digit is waiting. Blanks leave it alone, so "f f" is the one byte 0xff.
    int high = -1;
    for (char c : text) {
        if (c == ' ') continue;
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) throw std::invalid_argument("not a hex digit in a byte fixture");
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits in a byte fixture");
    return out;
}

std::string hex_of(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        out += buf;
    }
    return out;
}

std::string ascii_hex(const char* text) {
    std::string out;
    char buf[4];
    for (const char* p = text; *p; ++p) {
        // Without the cast a negative char would print as ffffffc3 and be cut.
        std::snprintf(buf, sizeof buf, " %02x", static_cast<unsigned char>(*p));
        out += buf;
    }
    return out;
}

} // namespace qv::test
