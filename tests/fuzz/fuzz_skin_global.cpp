// A skin's font file comes from a skins folder anyone may fill: any bytes
// must give categories with lower-case names and tokens that are non-empty
// pieces of their line.
#include "panel/SkinFontInfo.h"
#include "panel/skin_font_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view t : font_file_tokens(text)) {
        if (t.empty() || t.data() < text.data() || t.data() + t.size() > text.data() + text.size()) std::abort();
    }
    skin_font_file_reader reader([] { return std::vector<CString>{"Arial", "Courier New", "Times New Roman"}; });
    reader.text(text);
    for (const auto& c : reader.take()) {
        for (char ch : c->name.view())
            if (ch >= 'A' && ch <= 'Z') std::abort();
        if (c->family.IsEmpty()) std::abort();
    }
    return 0;
}
