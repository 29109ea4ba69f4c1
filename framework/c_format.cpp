/*
 * Turns a printf format and its arguments into text in one pass. format_c_into copies plain
 * characters and, at each '%', lets cf_read_spec parse the specification and cf_format_one
 * dispatch on its conversion. Numbers, texts and pointers are reduced to a prefix, zeros and a
 * body, which cf_emit_field pads and hands to c_format_out. One argument list is shared by
 * reference all the way down, so values must be taken in format order and with their exact type,
 * or the later ones are misread.
 */
#include "framework/c_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qv {
namespace {

// The text as it is made: what fits goes into the caller's block, the rest
// is only counted.
struct c_format_out {
    char* out;
    size_t size;
    size_t length = 0;

    void put(char c) {
        // The + 1 keeps the last byte free for the terminator: with size 4, indices 0 to 2 are
        // stored while length counts on. Written this way, a size of 0 stores nothing instead of
        // wrapping round.
        if (length + 1 < size) out[length] = c;
        ++length;
    }
    void put(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) put(s[i]);
    }
    // A zero or negative count puts nothing, so cf_emit_field can pass its padding unchecked when
    // the content is wider than the field.
    void repeat(char c, long n) {
        for (; n > 0; --n) put(c);
    }
};

// va_list is an array on some systems: held in a struct, it passes by
// reference the same way everywhere.
struct c_format_args {
    va_list list;
};

struct c_format_spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    long width = 0;
    long precision = -1; // none given
    char length = 0;     // 'H' hh, 'h', 'l', 'q' ll, 'j', 'z', 't', 'L'
    char conversion = 0;
};

// Starts just after the '%' and answers where the plain text resumes. Each '*' takes its int here,
// width before precision, ahead of the value to print.
const char* cf_read_spec(const char* f, c_format_spec& s, c_format_args& a) {
    // Only zeros before the width are flags: "%05d" sets zero and width 5, while the 0 in "%10d"
    // belongs to the width.
    for (;; ++f) {
        if (*f == '-') s.left = true;
        else if (*f == '+') s.plus = true;
        else if (*f == ' ') s.space = true;
        else if (*f == '#') s.alt = true;
        else if (*f == '0') s.zero = true;
        else break;
    }
    if (*f == '*') {
        const int w = va_arg(a.list, int);
        // A negative '*' width asks for left alignment: -8 becomes left with width 8.
        if (w < 0) s.left = true;
        s.width = w < 0 ? -long(w) : w;
        ++f;
    } else {
        // Further digits are skipped once the width reaches 100000, so a long run cannot overflow;
        // the largest result is 99999 * 10 + 9 = 999999.
        for (; *f >= '0' && *f <= '9'; ++f) s.width = s.width < 100000 ? s.width * 10 + (*f - '0') : s.width;
    }
    if (*f == '.') {
        ++f;
        // A point without digits means precision 0, whereas a negative '*' counts as none given.
        s.precision = 0;
        if (*f == '*') {
            const int p = va_arg(a.list, int);
            s.precision = p < 0 ? -1 : p;
            ++f;
        } else {
            for (; *f >= '0' && *f <= '9'; ++f)
                s.precision = s.precision < 100000 ? s.precision * 10 + (*f - '0') : s.precision;
        }
    }
    // The doubled letters are tested first; otherwise "%hhd" would be read as length 'h' with
    // conversion 'h'.
    if (f[0] == 'h' && f[1] == 'h') s.length = 'H', f += 2;
    else if (f[0] == 'l' && f[1] == 'l') s.length = 'q', f += 2;
    else if (*f == 'h' || *f == 'l' || *f == 'j' || *f == 'z' || *f == 't' || *f == 'L') s.length = *f++;
    s.conversion = *f;
    // At the end of the format the pointer stays on the terminator, so the loop in format_c_into
    // stops there rather than stepping past it.
    return *f ? f + 1 : f;
}

// Prefix (sign, "0x"), then zeros, then the body, padded to the width.
void cf_emit_field(c_format_out& o, const c_format_spec& s, const char* prefix, size_t prefix_length, long zeros,
                const char* body, size_t body_length, bool may_pad_with_zeros) {
    long pad = s.width - long(prefix_length + body_length) - zeros;
    // Zero padding goes between prefix and digits: "%06d" of -42 has pad 6 - 3 = 3, which moves
    // into zeros and gives "-00042". Left alignment overrides the zero flag.
    if (!s.left && s.zero && may_pad_with_zeros && pad > 0) zeros += pad, pad = 0;
    if (!s.left) o.repeat(' ', pad);
    o.put(prefix, prefix_length);
    o.repeat('0', zeros);
    o.put(body, body_length);
    if (s.left) o.repeat(' ', pad);
}

void cf_format_integer(c_format_out& o, const c_format_spec& s, unsigned long long magnitude, bool negative) {
    const char c = s.conversion;
    const bool is_signed = c == 'd' || c == 'i';
    const unsigned base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
    const char* digit_set = c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // A 64-bit value needs at most 22 digits, in octal, so 24 hold every base.
    char digits[24];
    size_t n = 0;
    // A value of 0 with precision 0 has no digits at all; any other 0 gets one, because the loop
    // body runs before its test.
    if (!(s.precision == 0 && magnitude == 0)) {
        do {
            // Remainders come lowest digit first, so the array is filled from its end backwards
            // and body then points at the first digit.
            digits[sizeof digits - 1 - n++] = digit_set[magnitude % base];
            magnitude /= base;
        } while (magnitude);
    }
    const char* body = digits + sizeof digits - n;
    // The precision is a minimum number of digits: "%.5d" of 42 has n = 2 and gets 3 zeros,
    // "00042".
    long zeros = s.precision > long(n) ? s.precision - long(n) : 0;
    char prefix[2];
    size_t p = 0;
    if (is_signed && (negative || s.plus || s.space)) prefix[p++] = negative ? '-' : s.plus ? '+' : ' ';
    // Octal '#' needs just one leading zero, so none is added when the precision already supplied
    // some. 8 prints as "010", and 0 with precision 0 still prints "0".
    if (s.alt && base == 8 && zeros == 0 && (n == 0 || body[0] != '0')) zeros = 1;
    // A zero value gets no "0x"; c supplies the x in the case of the conversion.
    if (s.alt && base == 16 && n > 0 && !(n == 1 && body[0] == '0')) prefix[p++] = '0', prefix[p++] = c;
    // A given precision switches off the zero flag, so "%08.3d" pads with spaces.
    cf_emit_field(o, s, prefix, p, zeros, body, n, s.precision < 0);
}

template <class Signed, class Unsigned>
void cf_integer_of(c_format_out& o, const c_format_spec& s, Signed value_signed, Unsigned value_unsigned) {
    const bool is_signed = s.conversion == 'd' || s.conversion == 'i';
    if (!is_signed) {
        cf_format_integer(o, s, static_cast<unsigned long long>(value_unsigned), false);
        return;
    }
    const bool negative = value_signed < 0;
    const unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(value_signed) : static_cast<unsigned long long>(value_signed);
    cf_format_integer(o, s, magnitude, negative);
}

void cf_read_integer(c_format_out& o, const c_format_spec& s, c_format_args& a) {
    using signed_size = std::make_signed_t<size_t>;
    using unsigned_diff = std::make_unsigned_t<ptrdiff_t>;
    const bool is_signed = s.conversion == 'd' || s.conversion == 'i';
    switch (s.length) {
    case 'H': {
        // Types narrower than int arrive promoted, so an int is read and then cut back: "%hhd" of
        // 300 prints 44 and "%hhu" of -1 prints 255.
        const int v = va_arg(a.list, int);
        cf_integer_of(o, s, static_cast<signed char>(v), static_cast<unsigned char>(v));
        break;
    }
    case 'h': {
        const int v = va_arg(a.list, int);
        cf_integer_of(o, s, static_cast<short>(v), static_cast<unsigned short>(v));
        break;
    }
    case 'l':
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, long), 0ul);
        else cf_integer_of(o, s, 0l, va_arg(a.list, unsigned long));
        break;
    case 'q':
    case 'L':
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, long long), 0ull);
        else cf_integer_of(o, s, 0ll, va_arg(a.list, unsigned long long));
        break;
    case 'j':
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, intmax_t), uintmax_t(0));
        else cf_integer_of(o, s, intmax_t(0), va_arg(a.list, uintmax_t));
        break;
    case 'z':
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, signed_size), size_t(0));
        else cf_integer_of(o, s, signed_size(0), va_arg(a.list, size_t));
        break;
    case 't':
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, ptrdiff_t), unsigned_diff(0));
        else cf_integer_of(o, s, ptrdiff_t(0), va_arg(a.list, unsigned_diff));
        break;
    default:
        if (is_signed) cf_integer_of(o, s, va_arg(a.list, int), 0u);
        else cf_integer_of(o, s, 0, va_arg(a.list, unsigned));
        break;
    }
}

// Precisions above this print as this one (a double has at most 1074
// digits after the point, so fixed and exponent forms lose nothing real).
constexpr long cf_max_precision = 1100;
// With the largest precision that makes 309 + 1 + 1100 = 1410 characters, leaving space for a
// point added afterwards.
constexpr size_t cf_float_room = 1500; // 309 digits, the point, the precision

// Puts a point after the first digit when the text has none.
size_t cf_insert_point(char* b, size_t n) {
    if (std::memchr(b, '.', n)) return n;
    // Shifts everything after the first digit by one, so "1e+20" becomes "1.e+20". The block needs
    // one spare byte and n must be at least 1.
    std::memmove(b + 2, b + 1, n - 1);
    b[1] = '.';
    return n + 1;
}

// %#g: the form %g chooses, with its trailing zeros kept.
size_t cf_general_kept(char* b, char* end, double v, long precision) {
    const int p = precision < 0 ? 6 : precision == 0 ? 1 : int(precision);
    // The exponent is read from the rounded text, since rounding can raise it: 9.99 with p = 2
    // gives "1.0e+01", so x is 1 and the result is "10.".
    std::to_chars_result r = std::to_chars(b, end, v, std::chars_format::scientific, p - 1);
    const char* e = static_cast<const char*>(std::memchr(b, 'e', size_t(r.ptr - b)));
    int x = 0;
    // from_chars accepts a minus but no plus, so a '+' is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, x);
    // p counts significant digits, so the fixed form keeps p - 1 - x after the point: 100 with p =
    // 6 has x = 2 and prints "100.000".
    if (p > x && x >= -4) {
        // Fixed: the point after the last digit when none follows it.
        r = std::to_chars(b, end, v, std::chars_format::fixed, p - 1 - x);
        if (!std::memchr(b, '.', size_t(r.ptr - b))) *r.ptr++ = '.';
        return size_t(r.ptr - b);
    }
    return cf_insert_point(b, size_t(r.ptr - b));
}

// The digits of a finite, non-negative value in the conversion's form.
size_t cf_float_body(char* b, double v, char kind, long precision, bool alt) {
    char* end = b + cf_float_room;
    if (precision > cf_max_precision) precision = cf_max_precision;
    const int p = precision < 0 ? 6 : int(precision);
    std::to_chars_result r{};
    switch (kind) {
    case 'f':
        r = std::to_chars(b, end, v, std::chars_format::fixed, p);
        if (alt && p == 0) *r.ptr++ = '.';
        return size_t(r.ptr - b);
    case 'e':
        r = std::to_chars(b, end, v, std::chars_format::scientific, p);
        return alt && p == 0 ? cf_insert_point(b, size_t(r.ptr - b)) : size_t(r.ptr - b);
    case 'g':
        if (alt) return cf_general_kept(b, end, v, precision);
        r = std::to_chars(b, end, v, std::chars_format::general, p == 0 ? 1 : p);
        return size_t(r.ptr - b);
    default: // 'a'
        // Without a precision, hex takes the shortest digits that give the value exactly, not the
        // default of 6. to_chars writes no "0x"; cf_floating adds it.
        r = precision < 0 ? std::to_chars(b, end, v, std::chars_format::hex)
                          : std::to_chars(b, end, v, std::chars_format::hex, p);
        return alt ? cf_insert_point(b, size_t(r.ptr - b)) : size_t(r.ptr - b);
    }
}

void cf_floating(c_format_out& o, const c_format_spec& s, double v) {
    const bool upper = s.conversion >= 'A' && s.conversion <= 'Z';
    // Setting this bit lowers an ASCII letter, so both cases share one path and upper restores the
    // capitals at the end.
    const char kind = static_cast<char>(s.conversion | 0x20);
    // signbit also sees the sign of -0.0, which a test for v < 0 would miss.
    const bool negative = std::signbit(v);
    char prefix[3];
    size_t p = 0;
    if (negative || s.plus || s.space) prefix[p++] = negative ? '-' : s.plus ? '+' : ' ';
    if (!std::isfinite(v)) {
        const char* t = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // The last argument keeps the zero flag from turning "inf" into "00inf"; spaces are used
        // instead.
        cf_emit_field(o, s, prefix, p, 0, t, 3, false);
        return;
    }
    char body[cf_float_room];
    const size_t n = cf_float_body(body, std::fabs(v), kind, s.precision, s.alt);
    // As part of the prefix, "0x" stays ahead of any zeros the width adds.
    if (kind == 'a') prefix[p++] = '0', prefix[p++] = upper ? 'X' : 'x';
    if (upper)
        for (size_t i = 0; i < n; ++i)
            if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<char>(body[i] - 'a' + 'A');
    cf_emit_field(o, s, prefix, p, 0, body, n, true);
}

void cf_format_text(c_format_out& o, const c_format_spec& s, c_format_args& a) {
    if (s.length == 'l') { // wide: what is ASCII of it
        const wchar_t* w = va_arg(a.list, const wchar_t*);
        char narrow[256];
        size_t n = 0;
        // Stops at the terminator, the precision or a full array, whichever comes first; n is then
        // the body length, as narrow is not terminated.
        for (; w && w[n] && n < sizeof narrow && (s.precision < 0 || long(n) < s.precision); ++n)
            narrow[n] = w[n] < 0x80 ? char(w[n]) : '?';
        cf_emit_field(o, s, "", 0, 0, w ? narrow : "(null)", w ? n : 6, false);
        return;
    }
    const char* text = va_arg(a.list, const char*);
    // A null text prints "(null)" only when the precision has room for all six characters; "%.3s"
    // prints nothing rather than a fragment.
    if (!text) text = s.precision < 0 || s.precision >= 6 ? "(null)" : "";
    size_t n = 0;
    while (text[n] && (s.precision < 0 || long(n) < s.precision)) ++n;
    cf_emit_field(o, s, "", 0, 0, text, n, false);
}

void cf_format_pointer(c_format_out& o, const c_format_spec& s, c_format_args& a) {
    const void* p = va_arg(a.list, const void*);
    if (!p) {
        cf_emit_field(o, s, "", 0, 0, "(nil)", 5, false);
        return;
    }
    // Borrows the "%#x" path with the width and flags kept. The address is not 0 here, so the "0x"
    // is present.
    c_format_spec hex = s;
    hex.conversion = 'x';
    hex.alt = true;
    cf_format_integer(o, hex, reinterpret_cast<uintptr_t>(p), false);
}

void cf_format_one(c_format_out& o, const c_format_spec& s, c_format_args& a, const char* spec_start,
                const char* spec_end) {
    switch (s.conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        cf_read_integer(o, s, a);
        break;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        // Long double is printed at the precision of double.
        cf_floating(o, s, s.length == 'L' ? double(va_arg(a.list, long double)) : va_arg(a.list, double));
        break;
    case 'c': {
        // The field is emitted by length, so a character of 0 goes into the text and is counted
        // like any other.
        const char ch = static_cast<char>(static_cast<unsigned char>(va_arg(a.list, int)));
        cf_emit_field(o, s, "", 0, 0, &ch, 1, false);
        break;
    }
    case 's':
        cf_format_text(o, s, a);
        break;
    case 'p':
        cf_format_pointer(o, s, a);
        break;
    case 'n': // never written through
        (void)va_arg(a.list, void*);
        break;
    case '%':
        o.put('%');
        break;
    default: // not a conversion: the text as it stands
        o.put(spec_start, size_t(spec_end - spec_start));
        break;
    }
}

} // namespace

size_t format_c_into(char* out, size_t size, const char* fmt, va_list args) {
    c_format_out o{out, size};
    c_format_args a;
    // Working on a copy leaves the caller's list where it was, so the caller can measure with size
    // 0 and then format again into a block of the answered length plus 1.
    va_copy(a.list, args);
    for (const char* f = fmt; *f;) {
        if (*f != '%') {
            o.put(*f++);
            continue;
        }
        const char* start = f;
        c_format_spec s;
        f = cf_read_spec(f + 1, s, a);
        cf_format_one(o, s, a, start, f);
    }
    va_end(a.list);
    // A text that fits is ended right after its last character, a longer one at the last byte: 12
    // characters into size 8 put the 0 at index 7.
    if (size > 0) out[o.length < size ? o.length : size - 1] = 0;
    return o.length;
}

} // namespace qv
