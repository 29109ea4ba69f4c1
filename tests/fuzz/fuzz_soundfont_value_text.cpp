// The SoundFont modules' value text comes from patch files: any text must
// parse, and the text written from what was read must read back the same.
#include "panel_modules/soundfont_value_text.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    text = CString(text.c_str()); // texts end at a zero byte
    const soundfont_value_text v = soundfont_value_text::parse(text);
    const soundfont_value_text again = soundfont_value_text::parse(soundfont_value_text::format(v.file_name, v.channels));
    if (!again.has_table || again.file_name != v.file_name) std::abort();
    for (size_t c = 0; c < v.channels.size(); ++c)
        if (again.channels[c].bank != v.channels[c].bank || again.channels[c].preset != v.channels[c].preset ||
            again.channels[c].enabled != v.channels[c].enabled)
            std::abort();
    return 0;
}
