/*
 * Finds a picture by name, ignoring case, in a table compiled in from an .inc file and loads it
 * from memory.
 */
#include "panel/built_in_pictures.h"

#include "panel/CAnimBitmap.h"

#include <cstddef>

namespace {

struct built_in_picture {
    const char* name;
    const unsigned char* png;
    size_t length;
    const char* metadata;
};

#include "built_in_pictures.inc"

} // namespace

bool load_built_in_picture(CAnimBitmap& image, const CString& name) {
    for (const built_in_picture& p : built_in_picture_table) {
        if (name.CompareNoCase(p.name) != 0) continue;
        // The result is inverted: a nonzero return from LoadFromMemory makes this false.
        return !image.LoadFromMemory(p.png, p.length, p.metadata);
    }
    return false;
}
