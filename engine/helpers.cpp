/*
 * Small conversions between the engine's values and text, plus path handling on CString. The
 * functions share no state and can be called in any order; most answer a new value and leave their
 * input alone. The path functions build on one another: split_path() uses the extension and name
 * functions, which rest on extension_dot().
 */
#include "engine/helpers.h"
#include "framework/input_file.h"
#include "framework/number_text.h"
#include "framework/os.h"

#include <cstdio>
#include <cstring>

// The first character becomes the highest byte: "RIFF" gives 0x52494646. f must have four readable
// bytes. They are read as unsigned, so a character above 0x7F does not spill ones into the higher
// bytes.
int32_t fourcc_to_int(const char* f) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(f);
    return static_cast<int32_t>((static_cast<uint32_t>(u[0]) << 24) | (static_cast<uint32_t>(u[1]) << 16) |
                                (static_cast<uint32_t>(u[2]) << 8) | u[3]);
}

int32_t text_to_fourcc(const CString& text) {
    // The padding guarantees four characters: "ab" is coded as "ab" and two spaces, and anything
    // after the fourth character is ignored.
    CString padded = text + "    ";
    return fourcc_to_int(padded.c_str());
}

CString int_to_fourcc(int32_t code) {
    uint32_t u = static_cast<uint32_t>(code);
    char b[5] = {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
                 static_cast<char>(u), 0};
    // The text ends at the first zero byte of the code; padding spaces are kept.
    return CString(b);
}

// Answers true when the word was already as asked, not when it changed.
bool set_bits(uint32_t& word, uint32_t mask, bool on) {
    uint32_t before = word;
    word = on ? (word | mask) : (word & ~mask);
    return word == before;
}

bool datatypes_compatible(int a, int b) {
    return a == b;
}

int samples_to_ms(int samples, int rate) {
    if (rate == 0) return 0;
    int64_t s = samples, r = rate;
    // Whole seconds are split off and the rest is rounded to the nearest millisecond: 70 samples
    // at 44100 are 1.59 ms and give 2.
    return static_cast<int>(s / r * 1000 + ((s % r) * 1000 + r / 2) / r);
}

int ms_to_samples(int ms, int rate) {
    int64_t m = ms, r = rate;
    // Rounds down, unlike samples_to_ms(): 1 ms at 44100 is 44.1 samples and gives 44.
    return static_cast<int>(r * (m / 1000) + r * (m % 1000) / 1000);
}

// Works in place; count is in words of four bytes, not in bytes. A second call restores the order.
void swap_bytes32(void* words, int count) {
    unsigned char* p = static_cast<unsigned char*>(words);
    for (int i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

bool is_denormal(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Zero exponent with a non-zero fraction, so both zeros answer false. Testing the bits works
    // even while the processor treats denormals as zero, when a float comparison would not.
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

CString event_kind_name(int kind) {
    static const char* names[] = {"UET_STAT_CHANGE", "UET_SUSPEND",   "UET_MIDI",       "UET_RUN_FUNCTION",
                                  "UET_IO_FUNC",     "UET_UI_NOTIFY", "UET_PROG_CHANGE"};
    // The bound must match the table: a name added there needs a higher limit here.
    if (kind < 0 || kind > 6) return "UnKnowen";
    return names[kind];
}

double text_to_double(const CString& text) {
    return qv::parse_double(text.c_str());
}

int32_t text_to_int(const CString& text, int radix) {
    return qv::parse_long32(text.c_str(), radix);
}

CString int_to_text(int32_t v) {
    return CString::Formatted("%d", v);
}

CString double_to_text(double v) {
    CString t = CString::Formatted("%f", v);
    // Zeros are cut only behind a point: 2.5 goes from "2.500000" to "2.5" and 100 to "100", while
    // a text without a point, such as "inf", stays whole.
    if (t.Find('.') >= 0) {
        int n = t.GetLength();
        while (n > 0 && t[n - 1] == '0') --n;
        if (n > 0 && t[n - 1] == '.') --n;
        t = t.Left(n);
    }
    return t;
}

CString float_to_text(float v, int decimals) {
    // Negative decimals mean choose by size: 0.05 gives "0.0500", 5 "5.00", 50 "50.0" and 500
    // "500".
    if (decimals < 0) {
        double m = v < 0 ? -static_cast<double>(v) : static_cast<double>(v);
        if (m < 0.1)
            decimals = 4;
        else if (m <= 10.0)
            decimals = 2;
        else if (m <= 100.0)
            decimals = 1;
        else
            decimals = 0;
    }
    CString fmt = CString::Formatted("%%.%df", decimals);
    return CString(qv::format_c(fmt.c_str(), static_cast<double>(v)));
}

CString underscores_to_spaces(const CString& text) {
    CString t = text;
    t.Replace('_', ' ');
    return t;
}

CString capitalise_first(const CString& text) {
    CString first = text.Left(1), rest = text.Mid(1);
    first.MakeUpper();
    rest.MakeLower();
    return first + rest;
}

int ansi_to_utf16(const CString& text, char16_t* buffer, int capacity) {
    std::u16string w = text.to_utf16();
    // Sizes count char16_t units with the terminator, so "abc" needs 4. If the buffer is too small
    // it stays untouched and the answer is 0.
    int needed = static_cast<int>(w.size()) + 1;
    if (!buffer || capacity < needed) return 0;
    std::memcpy(buffer, w.data(), w.size() * sizeof(char16_t));
    buffer[w.size()] = 0;
    return needed;
}

void copy_text_to_buffer(const CString& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    int n = text.GetLength();
    // Cuts the text to leave room for the terminator: "hello" in a buffer of 4 becomes "hel".
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(n));
    buffer[n] = 0;
}

std::string cstring_to_std_string(const CString& text) {
    // Registry keys and document texts are limited to 499 characters.
    int n = text.GetLength();
    if (n > 499) n = 499;
    return std::string(text.c_str(), static_cast<size_t>(n));
}

CString std_string_to_cstring(const std::string& text) {
    return CString(text.c_str());
}

bool file_exists(const CString& path) {
    return qv::input_file_exists(path);
}

namespace {
// Scans from the last character back to the second; answers the index of
// the '.' found before any separator, or -1.
int extension_dot(const CString& path) {
    // Index 0 is left out, so a path that is only ".name" has no extension.
    for (int i = path.GetLength() - 1; i >= 1; --i) {
        char c = path[i];
        if (c == '.') return i;
        if (c == '\\' || c == '/') return -1;
    }
    return -1;
}
} // namespace

CString file_extension(const CString& path) {
    CString lower = path;
    lower.MakeLower();
    int dot = extension_dot(lower);
    // Lower case and without the dot; a path ending in a dot gives an empty text, as does one with
    // no dot.
    return dot < 0 ? CString() : lower.Mid(dot + 1);
}

CString strip_extension(const CString& path) {
    int dot = extension_dot(path);
    return dot < 0 ? path : path.Left(dot);
}

CString file_name_from_path(const CString& path) {
    int slash = path.ReverseFind('\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}

// "C:\Snd\Kick.WAV" gives name "Kick", folder "C:\Snd\" with its backslash, and extension "wav".
// path is read again after extension is written, so the two must not be the same object.
void split_path(const CString& path, CString& name, CString& folder, CString& extension) {
    extension = file_extension(path);
    CString stripped = strip_extension(path);
    name = file_name_from_path(stripped);
    folder = stripped.Left(stripped.GetLength() - name.GetLength());
}

CString combine_path(const CString& folder, const CString& file) {
    CString f = folder;
    // Exactly one backslash joins the parts when each brings at most one of its own; an empty
    // folder gives a path that starts with a backslash.
    if (f.IsEmpty() || f[f.GetLength() - 1] != '\\') f += '\\';
    CString rest = file;
    if (!rest.IsEmpty() && rest[0] == '\\') rest = rest.Mid(1);
    return f + rest;
}
