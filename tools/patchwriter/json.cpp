/*
 * Parses JSON text into a tree of values that remember the line and column where they began, so
 * that a mistake found long after parsing can still be located. A recursive-descent parser reads
 * the whole text and throws at the first error. Readers then use the typed accessors, which throw
 * on a wrong kind, and take(), which records the keys asked for and the members found.
 * refuse_unused(), called once the reading is done, turns a member that was not taken into an
 * error. The make functions, push() and set() build trees in code, with positions borrowed from an
 * existing value.
 */
#include "tools/patchwriter/json.h"
#include "framework/number_text.h"
#include "framework/utf8.h"
#include "tools/patchwriter/nearest_names.h"

#include <algorithm>
#include <cstdint>

namespace qv::json {

error::error(int l, int c, const std::string& message)
    : std::runtime_error("line " + std::to_string(l) + ", column " + std::to_string(c) + ": " + message),
      line(l), column(c) {}

// The names carry their article because the accessors put them straight after "found" in their
// messages.
const char* value::kind_name(kind_t k) noexcept {
    switch (k) {
    case null_value:
        return "null";
    case bool_value:
        return "a boolean";
    case int_value:
        return "an integer";
    case double_value:
        return "a number";
    case string_value:
        return "a string";
    case array_value:
        return "an array";
    case object_value:
        return "an object";
    }
    return "?";
}

void value::fail(const std::string& message) const {
    throw error(line_, column_, message);
}

bool value::as_bool() const {
    if (kind_ != bool_value) fail(std::string("expected a boolean, found ") + kind_name(kind_));
    return b_;
}

int64_t value::as_int() const {
    if (kind_ != int_value) fail(std::string("expected an integer, found ") + kind_name(kind_));
    return i_;
}

// Integers are accepted too, so "3" and "3.0" both serve where a number is wanted; beyond 2^53 the
// conversion may round. as_int() is strict the other way and refuses 3.0.
double value::as_number() const {
    if (kind_ == int_value) return static_cast<double>(i_);
    if (kind_ != double_value) fail(std::string("expected a number, found ") + kind_name(kind_));
    return d_;
}

const std::string& value::as_string() const {
    if (kind_ != string_value) fail(std::string("expected a string, found ") + kind_name(kind_));
    return s_;
}

const std::vector<value>& value::as_array() const {
    if (kind_ != array_value) fail(std::string("expected an array, found ") + kind_name(kind_));
    return items_;
}

const std::vector<value::member>& value::members() const {
    if (kind_ != object_value) fail(std::string("expected an object, found ") + kind_name(kind_));
    return members_;
}

// Shares the kind check of the const overload; casting the const away is sound because this object
// is itself not const.
std::vector<value>& value::as_array() {
    return const_cast<std::vector<value>&>(std::as_const(*this).as_array());
}

std::vector<value::member>& value::members() {
    return const_cast<std::vector<member>&>(std::as_const(*this).members());
}

// Looks without marking: a member that is merely found still counts as unused, so a caller that
// tests for a key must also take() it before refuse_unused() runs. A value that is not an object
// gives null instead of an error.
const value* value::find(std::string_view key) const {
    if (kind_ != object_value) return nullptr;
    for (const member& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

const value* value::take(std::string_view key) const {
    if (kind_ != object_value) return nullptr;
    // The key is noted even when it is absent: asked_ thereby becomes the list of keys this reader
    // knows, from which refuse_unused() draws its suggestion for a misspelt one.
    if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) asked_.emplace_back(key);
    for (size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].first == key) {
            // used_ runs parallel to members_, index by index, so whatever adds a member has to
            // extend both.
            used_[i] = true;
            return &members_[i].second;
        }
    }
    return nullptr;
}

void value::mark_all_used() const {
    used_.assign(members_.size(), true);
}

std::vector<std::string> value::unused_keys() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < members_.size(); ++i)
        if (!used_[i]) out.push_back(members_[i].first);
    return out;
}

// Throws at the first unused member in text order, located at that member's value. Call it after
// all the take() calls, since a key not yet asked for would be refused and would be missing from
// the suggestions.
void value::refuse_unused(const std::string& what, const char* word) const {
    for (size_t i = 0; i < members_.size(); ++i)
        if (!used_[i]) {
            const std::string& key = members_[i].first;
            members_[i].second.fail(what + " has no " + word + " \"" + key + "\"" +
                                    qv::patch::did_you_mean(key, asked_));
        }
}

// The other make functions start from this one, so a built value reports errors at the place of
// the value it was derived from.
value value::make_null(const value& at) {
    value v;
    v.line_ = at.line_;
    v.column_ = at.column_;
    return v;
}

value value::make_int(int64_t n, const value& at) {
    value v = make_null(at);
    v.kind_ = int_value;
    v.i_ = n;
    return v;
}

value value::make_double(double x, const value& at) {
    value v = make_null(at);
    v.kind_ = double_value;
    v.d_ = x;
    return v;
}

value value::make_string(std::string s, const value& at) {
    value v = make_null(at);
    v.kind_ = string_value;
    v.s_ = std::move(s);
    return v;
}

value value::make_array(const value& at) {
    value v = make_null(at);
    v.kind_ = array_value;
    return v;
}

value value::make_object(const value& at) {
    value v = make_null(at);
    v.kind_ = object_value;
    return v;
}

// The returned reference lasts until the next push(), which may move the items.
value& value::push(value item) {
    if (kind_ != array_value) fail(std::string("expected an array, found ") + kind_name(kind_));
    items_.push_back(std::move(item));
    return items_.back();
}

value& value::set(const std::string& key, value item) {
    if (kind_ != object_value) fail(std::string("expected an object, found ") + kind_name(kind_));
    // Duplicates are refused here as they are in the parser, which lets find() and take() stop at
    // the first match.
    if (find(key)) fail("the key \"" + key + "\" is given twice");
    members_.emplace_back(key, std::move(item));
    used_.push_back(false);
    return members_.back().second;
}

class parser {
public:
    explicit parser(std::string_view t) : text_(t) {}

    value document() {
        value v = parse_value(0);
        skip_space();
        // One value makes a document; after it nothing but white space may follow.
        if (pos_ < text_.size()) fail_here("text after the end of the document");
        return v;
    }

private:
    [[noreturn]] void fail_here(const std::string& m) const { throw error(line_, column_, m); }

    // Gives -1 at the end of the text. The cast to unsigned char keeps bytes from 0x80 up
    // positive, so they can't be mistaken for that end mark.
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

    // Moves one byte on and keeps the position in step, so all consumption has to go through here.
    // The caller makes sure that a byte is left.
    void advance() {
        if (text_[pos_] == '\n') {
            // UTF-8 continuation bytes (10xxxxxx) don't advance the column, so columns count
            // characters: a two-byte letter moves it by one.
            ++line_;
            column_ = 1;
        } else if ((static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80) {
            ++column_;
        }
        ++pos_;
    }

    void skip_space() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            advance();
        }
    }

    void expect(char c, const char* what) {
        skip_space();
        if (peek() != static_cast<unsigned char>(c)) fail_here(std::string("expected ") + what);
        advance();
    }

    // Consumes the word only on a full match, so the caller can try another one after a failure.
    // What follows isn't checked: in "truex" the x is left for the caller to refuse.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        for (size_t i = 0; i < word.size(); ++i) advance();
        return true;
    }

    value parse_value(int depth) {
        skip_space();
        value v;
        // Taken after the white space, so that the position is that of the value's first
        // character.
        v.line_ = line_;
        v.column_ = column_;
        int c = peek();
        if (c == '{' || c == '[') {
            // Bounds the recursion, and with it the stack that nested input can use. Scalars don't
            // recurse and are accepted at any depth.
            if (depth >= max_depth) fail_here("nested too deeply");
            if (c == '{')
                parse_object(v, depth);
            else
                parse_array(v, depth);
        } else if (c == '"') {
            v.kind_ = value::string_value;
            v.s_ = parse_string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            parse_number(v);
        } else if (literal("true")) {
            v.kind_ = value::bool_value;
            v.b_ = true;
        } else if (literal("false")) {
            v.kind_ = value::bool_value;
        } else if (literal("null")) {
            v.kind_ = value::null_value;
        } else {
            fail_here(c < 0 ? "unexpected end of text" : "expected a value");
        }
        return v;
    }

    void parse_object(value& v, int depth) {
        v.kind_ = value::object_value;
        advance();
        skip_space();
        if (peek() == '}') {
            advance();
            return;
        }
        for (;;) {
            skip_space();
            if (peek() != '"') fail_here("expected a key in double quotes");
            // Kept from before the key is read, so that a duplicate is reported where the second
            // key starts and not behind it.
            int kl = line_, kc = column_;
            std::string key = parse_string();
            for (const auto& m : v.members_)
                if (m.first == key) throw error(kl, kc, "duplicate key \"" + key + "\"");
            expect(':', "':' after the key");
            value item = parse_value(depth + 1);
            v.members_.emplace_back(std::move(key), std::move(item));
            skip_space();
            if (peek() == ',') {
                advance();
                // The loop now insists on another key, so a trailing comma as in {"a":1,} is an
                // error.
                continue;
            }
            if (peek() == '}') {
                advance();
                break;
            }
            fail_here("expected ',' or '}'");
        }
        // Sized once all members are in; an empty object returns earlier and needs no flags.
        v.used_.assign(v.members_.size(), false);
    }

    void parse_array(value& v, int depth) {
        v.kind_ = value::array_value;
        advance();
        skip_space();
        if (peek() == ']') {
            advance();
            return;
        }
        for (;;) {
            // After a comma a value must follow: in [1,] parse_value() meets the bracket and
            // fails.
            v.items_.push_back(parse_value(depth + 1));
            skip_space();
            if (peek() == ',') {
                advance();
                continue;
            }
            if (peek() == ']') {
                advance();
                break;
            }
            fail_here("expected ',' or ']'");
        }
    }

    // Reads exactly four digits, highest first: 00e9 gives 0, 0, 14, then 14 * 16 + 9 = 233.
    unsigned hex4() {
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            int c = peek();
            unsigned d;
            if (c >= '0' && c <= '9')
                d = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<unsigned>(c - 'A' + 10);
            else
                fail_here("expected four hex digits after \\u");
            u = u * 16 + d;
            advance();
        }
        return u;
    }

    std::string parse_string() {
        advance(); // opening quote
        std::string out;
        for (;;) {
            int c = peek();
            if (c < 0) fail_here("text ends inside a string");
            if (c == '"') {
                advance();
                return out;
            }
            if (c < 0x20) fail_here("control character inside a string");
            if (c != '\\') {
                // Bytes from 0x80 up are copied as they stand, so UTF-8 in the text passes through
                // without being checked here.
                out.push_back(static_cast<char>(c));
                advance();
                continue;
            }
            advance();
            int e = peek();
            if (e < 0) fail_here("text ends inside a string");
            advance();
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!literal("\\u")) fail_here("a high surrogate must be followed by a low one");
                    unsigned lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF)
                        fail_here("a high surrogate must be followed by a low one");
                    // Joins the two halves, ten bits from each: for D83D and DE00, 0x10000 + (0x3D
                    // << 10) + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    fail_here("a low surrogate without a high one");
                }
                append_utf8(out, cp);
                break;
            }
            default:
                fail_here("unknown escape in a string");
            }
        }
    }

    // Follows the JSON grammar by hand and converts afterwards. A fraction or an exponent makes
    // the value a double even if it is whole, so 1e3 is no integer to as_int().
    void parse_number(value& v) {
        size_t start = pos_;
        bool integral = true;
        if (peek() == '-') advance();
        if (peek() == '0') {
            // A leading zero stands alone: in 012 the number ends after the 0, and the caller then
            // refuses the 1.
            advance();
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') advance();
        } else {
            fail_here("expected digits");
        }
        if (peek() == '.') {
            integral = false;
            advance();
            if (!(peek() >= '0' && peek() <= '9')) fail_here("expected digits after '.'");
            while (peek() >= '0' && peek() <= '9') advance();
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            advance();
            if (peek() == '+' || peek() == '-') advance();
            if (!(peek() >= '0' && peek() <= '9')) fail_here("expected digits in the exponent");
            while (peek() >= '0' && peek() <= '9') advance();
        }
        std::string token(text_.substr(start, pos_ - start));
        if (integral) {
            bool negative = token[0] == '-';
            // The negative range reaches one further than the positive one, so the digits are
            // gathered unsigned against a limit chosen by the sign.
            uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX), n = 0;
            for (size_t i = negative ? 1 : 0; i < token.size(); ++i) {
                unsigned d = static_cast<unsigned>(token[i] - '0');
                // Tests before multiplying, so n can't pass the limit. With n = 922337203685477580
                // and d = 8, the positive limit gives 922337203685477579 and the number is
                // refused; the negative limit gives 922337203685477580 and it is accepted.
                if (n > (limit - d) / 10) throw error(v.line_, v.column_, "integer out of range: " + token);
                n = n * 10 + d;
            }
            v.kind_ = value::int_value;
            // Negated while still unsigned, because the lowest int64 has no positive counterpart
            // that could be negated as a signed number.
            v.i_ = negative ? static_cast<int64_t>(0 - n) : static_cast<int64_t>(n);
        } else {
            v.kind_ = value::double_value;
            v.d_ = qv::parse_double(token.c_str());
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

value parse(std::string_view text) {
    return parser(text).document();
}

} // namespace qv::json
