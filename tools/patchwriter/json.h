#pragma once
// A small JSON reader for patch descriptions. Objects keep their members in
// the order written and refuse duplicate keys; every value remembers where
// it stood, so errors can name a line and column. Integers without fraction
// or exponent are kept exactly (64-bit); other numbers are doubles, read in
// the C locale. Members can be marked as used, so that a writer can refuse
// keys it does not know (typos in fixtures).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::json {

class error : public std::runtime_error {
public:
    error(int line, int column, const std::string& message);
    int line;
    int column;
};

class value {
public:
    enum kind_t { null_value, bool_value, int_value, double_value, string_value, array_value, object_value };
    using member = std::pair<std::string, value>;

    kind_t kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == null_value; }
    bool is_bool() const noexcept { return kind_ == bool_value; }
    bool is_int() const noexcept { return kind_ == int_value; }
    bool is_number() const noexcept { return kind_ == int_value || kind_ == double_value; }
    bool is_string() const noexcept { return kind_ == string_value; }
    bool is_array() const noexcept { return kind_ == array_value; }
    bool is_object() const noexcept { return kind_ == object_value; }
    static const char* kind_name(kind_t k) noexcept;

    // The accessors throw error (at this value's position) on a wrong kind.
    bool as_bool() const;
    int64_t as_int() const;
    double as_number() const; // ints too
    const std::string& as_string() const;
    const std::vector<value>& as_array() const;
    const std::vector<member>& members() const;
    // For descriptions edited in code (tests that damage a patch).
    std::vector<value>& as_array();
    std::vector<member>& members();

    // Object members by key, nullptr when absent. take() also marks the
    // member as used.
    const value* find(std::string_view key) const;
    const value* take(std::string_view key) const;
    void mark_all_used() const;
    std::vector<std::string> unused_keys() const;
    // Throws error at the first member no take() used: `what` has no `word`
    // "key", with the nearest of the keys take() asked for as suggestions.
    void refuse_unused(const std::string& what, const char* word = "key") const;

    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }
    [[noreturn]] void fail(const std::string& message) const;

    // Building values in code (descriptions made from descriptions). A made
    // value stands where `at` stood, so errors about it name that place.
    static value make_null(const value& at);
    static value make_int(int64_t n, const value& at);
    static value make_double(double x, const value& at);
    static value make_string(std::string s, const value& at);
    static value make_array(const value& at);
    static value make_object(const value& at);
    // Appends to an array; answers the new item.
    value& push(value item);
    // Adds a member to an object (a key present already throws error);
    // answers the new member's value.
    value& set(const std::string& key, value item);

private:
    friend class parser;
    kind_t kind_ = null_value;
    bool b_ = false;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::vector<value> items_;
    std::vector<member> members_;
    mutable std::vector<bool> used_;
    mutable std::vector<std::string> asked_; // keys take() looked for
    int line_ = 1;
    int column_ = 1;
};

// Deepest nesting of arrays and objects accepted.
constexpr int max_depth = 1000;

value parse(std::string_view text);

} // namespace qv::json
