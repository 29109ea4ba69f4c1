/*
 * Turns code points into UTF-8 bytes, and UTF-8 bytes into UTF-16 units. The encoder picks one to
 * four bytes by the size of the code point. The decoder checks each sequence, collects units in a
 * buffer on the stack and calls the sink whenever that is full and once more for the rest.
 */
#include "framework/utf8.h"

// Each trailing byte carries six bits. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and
// 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void each_utf16(const char* bytes, int length, utf16_sink sink, void* context) {
    char16_t piece[64];
    int n = 0;
    auto push_back = [&](char16_t u) {
        // The full buffer is sent only when another unit arrives, so the last call below never has
        // an empty piece. A surrogate pair can be split between two calls of the sink.
        if (n == 64) {
            sink(context, piece, n);
            n = 0;
        }
        piece[n++] = u;
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    // A null pointer or a length of zero or less makes the range empty, and the sink is not
    // called.
    const unsigned char* end = p + (bytes && length > 0 ? length : 0);
    while (p < end) {
        unsigned c = *p;
        unsigned cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            push_back(0xFFFD);
            ++p;
            continue;
        }
        // When fewer bytes remain than the lead byte asks for, one U+FFFD stands for the whole
        // rest. This also keeps p[i] below inside the text: E2 82 at the end leaves 2 bytes with
        // extra 2, and stops here.
        if (end - p <= extra) {
            push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The smallest value that needs each length, indexed by extra. C0 80 decodes to 0, which
        // is below 0x80, so the overlong form is refused.
        static const unsigned min_for[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            push_back(0xFFFD);
            // Only the lead byte is skipped, so a valid character right after a broken lead is
            // still decoded. C0 80 therefore gives two U+FFFD.
            ++p;
            continue;
        }
        p += extra + 1;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give the pair
            // D83D DE00.
            cp -= 0x10000;
            push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            push_back(static_cast<char16_t>(cp));
        }
    }
    if (n > 0) sink(context, piece, n);
}
