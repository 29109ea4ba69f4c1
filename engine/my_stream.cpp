#include "engine/my_stream.h"

#include "framework/utf8.h"

#include <algorithm>
#include <string>

void my_output_stream::write_string(const CString& text) {
    const int32_t count = text.GetLength() + 1;
    write_int(count);
    // UTF-16 never needs more units than UTF-8 has bytes, so the text and its
    // terminator fit in count units; the rest is zero padding. No allocation:
    // the audio thread sends texts too.
    struct sink_state {
        my_output_stream* stream;
        int n;
    } state{this, 0};
    each_utf16(
        text.c_str(), text.GetLength(),
        [](void* c, const char16_t* units, int k) {
            auto* s = static_cast<sink_state*>(c);
            s->stream->write(units, k * 2);
            s->n += k;
        },
        &state);
    const int n = state.n;
    static const char16_t zeros[64] = {};
    for (int left = count - n; left > 0;) {
        int k = std::min(left, 64);
        write(zeros, k * 2);
        left -= k;
    }
}

int32_t my_input_stream::read_int() {
    int32_t v = 0;
    if (read(&v, 4) < 4) mark_failed();
    return v;
}

bool my_input_stream::read_string(CString& text) {
    text.Empty();
    int32_t count = read_int();
    if (failed() || count < 0 || static_cast<int64_t>(count) * 2 > bytes_left()) {
        mark_failed();
        return false;
    }
    std::u16string units(static_cast<size_t>(count), u'\0');
    if (count > 0 && read(units.data(), count * 2) < count * 2) {
        mark_failed();
        return false;
    }
    size_t end = units.find(u'\0');
    if (end == std::u16string::npos) end = units.size();
    text = CString::from_utf16(units.data(), static_cast<int>(end));
    return true;
}
