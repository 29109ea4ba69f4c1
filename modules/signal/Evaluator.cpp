/*
 * Evaluates a text formula by recursive descent. Evaluate keeps a lower-case copy, reads the first
 * token and calls Statement, which goes down through Expression, Term and Power to Primary, where
 * numbers, names, calls and parentheses are resolved. Each level starts with its first token
 * already current and leaves the token after its part current. Errors are not thrown: Raise
 * records one in error_, and callers test it after each step and return. Variables in vars_ last
 * from one formula to the next.
 */
#include "modules/signal/Evaluator.h"

#include "framework/number_text.h"

#include <cmath>
#include <cstring>
#include <unistd.h>

namespace {

// Each function takes three doubles whatever it uses, so FunctionCall can call them all alike;
// args is the count a formula must give.
struct function_entry {
    const char* name;
    int args;
    double (*fn)(double, double, double);
};

const function_entry functions[] = {
    {"sin", 1, [](double a, double, double) { return std::sin(a); }},
    {"cos", 1, [](double a, double, double) { return std::cos(a); }},
    {"tan", 1, [](double a, double, double) { return std::tan(a); }},
    {"asin", 1, [](double a, double, double) { return std::asin(a); }},
    {"acos", 1, [](double a, double, double) { return std::acos(a); }},
    {"atan", 1, [](double a, double, double) { return std::atan(a); }},
    {"sinh", 1, [](double a, double, double) { return std::sinh(a); }},
    {"cosh", 1, [](double a, double, double) { return std::cosh(a); }},
    {"tanh", 1, [](double a, double, double) { return std::tanh(a); }},
    {"exp", 1, [](double a, double, double) { return std::exp(a); }},
    {"log", 1, [](double a, double, double) { return std::log(a); }},
    {"log10", 1, [](double a, double, double) { return std::log10(a); }},
    {"sqrt", 1, [](double a, double, double) { return std::sqrt(a); }},
    {"floor", 1, [](double a, double, double) { return std::floor(a); }},
    {"ceil", 1, [](double a, double, double) { return std::ceil(a); }},
    {"abs", 1, [](double a, double, double) { return std::fabs(a); }},
    {"hypot", 2, [](double a, double b, double) { return std::hypot(a, b); }},
    {"deg", 1, [](double a, double, double) { return a * 57.29577951308232; }},
    {"rad", 1, [](double a, double, double) { return a * 0.017453292519943295; }},
    {"sgn", 1, [](double a, double, double) { return a >= 0.0 ? 1.0 : -1.0; }},
    {"min", 2, [](double a, double b, double) { return a < b ? a : b; }},
    {"max", 2, [](double a, double b, double) { return a > b ? a : b; }},
};

const struct {
    const char* name;
    double value;
} constants[] = {{"pi", 3.141592653589793}, {"e", 2.718281828459045}};

// Indexed by error code, so the order must follow the codes; entry 0 is the text for no error.
const char* const error_texts[] = {
    "",
    "Syntax error",
    "Unbalanced parenthesis",
    "Division by zero",
    "Unknown variable",
    "Maximum variables exceeded",
    "Unrecognised funtion",
    "Wrong number of arguments to funtion",
    "Missing an argument",
    "Empty expression",
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c);
}
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Copies at most `limit` characters, always terminated.
void copy_cut(char* to, const char* from, int limit) {
    int n = 0;
    while (n < limit && from[n]) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

// Reads the environment without changing it; names match whatever their case,
// as they do where patches come from. Answers nullptr when absent.
const char* environment_value(const char* name) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        const char* n = name;
        // Only the entry is folded, so name must be lower case already. Both sides must then end
        // together, so "hom" does not find HOME.
        while (*n && *e && *e != '=' && ascii_lower(*e) == *n) {
            ++e;
            ++n;
        }
        if (*n == 0 && *e == '=') return e + 1;
    }
    return nullptr;
}

} // namespace

Evaluator::Evaluator() {
    expr_[0] = 0;
    token_[0] = 0;
    error_token_[0] = 0;
    for (variable& v : vars_) {
        v.name[0] = 0;
        v.value = 0.0;
    }
}

const char* Evaluator::ErrorText(int code) {
    if (code < 0 || code >= static_cast<int>(sizeof error_texts / sizeof error_texts[0])) return "";
    return error_texts[code];
}

// On failure result keeps whatever had been worked out so far and assigned is left untouched, so
// the returned code must be checked before either is used.
int Evaluator::Evaluate(const char* formula, double& result, bool& assigned) {
    copy_cut(expr_, formula ? formula : "", max_formula);
    for (char* p = expr_; *p; ++p) *p = ascii_lower(*p);
    pos_ = expr_;
    error_ = ok;
    error_pos_ = 0;
    error_token_[0] = 0;
    result = 0.0;

    NextToken();
    if (error_) return error_;
    if (type_ == tk_end) {
        Raise(empty_expression);
        return error_;
    }
    bool a = false;
    Statement(result, a);
    if (error_) return error_;
    assigned = a;
    return ok;
}

// Removing the old value first frees its slot, so a full table refuses new names but still takes a
// new value for one it holds. The name is cut just as name tokens are, and must be lower case for
// a formula to find it.
bool Evaluator::SetValue(const char* name, double value) {
    char cut[max_name + 1];
    copy_cut(cut, name ? name : "", max_name);
    RemoveVariable(cut);
    for (variable& v : vars_) {
        if (v.name[0] == 0) {
            std::memcpy(v.name, cut, sizeof cut);
            v.value = value;
            return true;
        }
    }
    return false;
}

bool Evaluator::RemoveVariable(const char* name) {
    for (variable& v : vars_) {
        if (v.name[0] && std::strcmp(v.name, name) == 0) {
            v.name[0] = 0;
            v.value = 0.0;
            return true;
        }
    }
    return false;
}

// Variables come before the constants, so an assigned pi hides the built-in one until it is
// removed.
bool Evaluator::LookUp(const char* name, double& value) const {
    for (const variable& v : vars_) {
        if (v.name[0] && std::strcmp(v.name, name) == 0) {
            value = v.value;
            return true;
        }
    }
    for (const auto& c : constants) {
        if (std::strcmp(c.name, name) == 0) {
            value = c.value;
            return true;
        }
    }
    return false;
}

void Evaluator::Raise(int code, const char* token) {
    error_ = code;
    // pos_ is already past the token and any blanks after it. For an unreadable character no
    // blanks are skipped, so this is its own index: 2 in "2+$".
    error_pos_ = static_cast<int>(pos_ - expr_) - 1;
    copy_cut(error_token_, token ? token : token_, max_token);
}

// Makes the next token current and leaves pos_ on the first character after it that is not blank;
// Statement and Primary look there for "=" and "(" to tell assignments and calls from plain names.
void Evaluator::NextToken() {
    type_ = tk_end;
    token_[0] = 0;
    while (is_blank(*pos_)) ++pos_;
    char c = *pos_;
    // Must come before strchr, which finds the terminating zero too and would take the end for a
    // delimiter.
    if (c == 0) return;

    if (std::strchr("+-*/%^(),=", c)) {
        type_ = tk_delimiter;
        token_[0] = c;
        token_[1] = 0;
        ++pos_;
    } else if (is_digit(c) || c == '.') {
        // The whole run is one number; only its first characters are kept.
        type_ = tk_number;
        int n = 0;
        for (; is_digit(*pos_) || *pos_ == '.'; ++pos_)
            if (n < max_token) token_[n++] = *pos_;
        token_[n] = 0;
    } else if (is_name_start(c)) {
        type_ = tk_name;
        int n = 0;
        for (; is_name_char(*pos_); ++pos_)
            if (n < max_name) token_[n++] = *pos_;
        token_[n] = 0;
    } else {
        ++pos_;
        char bad[2] = {c, 0};
        Raise(syntax_error, bad);
        return;
    }
    while (is_blank(*pos_)) ++pos_;
}

// Also runs inside parentheses and arguments, so "(a=2)*3" stores 2 in a and gives 6. A name and
// "=" at the end of the formula remove the variable.
void Evaluator::Statement(double& r, bool& assigned) {
    if (type_ == tk_name && *pos_ == '=') {
        char name[max_name + 1];
        copy_cut(name, token_, max_name);
        NextToken(); // the "="
        if (error_) return;
        NextToken();
        if (error_) return;
        if (type_ == tk_end) {
            RemoveVariable(name);
            assigned = true;
            return;
        }
        // The value is worked out before the store, so "a=a+1" reads the old a, and a failing
        // right side leaves it unchanged.
        Expression(r);
        if (error_) return;
        if (!SetValue(name, r)) {
            Raise(too_many_variables);
            return;
        }
        assigned = true;
        return;
    }
    Expression(r);
}

// Works from left to right, r holding the total so far: "8-3-2" gives 5, then 3. The operator is
// copied because NextToken overwrites token_.
void Evaluator::Expression(double& r) {
    Term(r);
    while (!error_ && (IsDelimiter('+') || IsDelimiter('-'))) {
        char op = token_[0];
        NextToken();
        if (error_) return;
        double t = 0.0;
        Term(t);
        if (error_) return;
        r = op == '+' ? r + t : r - t;
    }
}

void Evaluator::Term(double& r) {
    Power(r);
    while (!error_ && (IsDelimiter('*') || IsDelimiter('/') || IsDelimiter('%'))) {
        char op = token_[0];
        NextToken();
        if (error_) return;
        double t = 0.0;
        Power(t);
        if (error_) return;
        if (op == '*') {
            r *= t;
        } else if (t == 0.0) {
            Raise(division_by_zero);
            return;
        } else {
            // The zero test above serves both operators. The remainder takes the sign of r, so
            // "-7%4" gives -3.
            r = op == '/' ? r / t : std::fmod(r, t);
        }
    }
}

// The sign binds tighter than "^", and only one "^" is taken.
void Evaluator::Power(double& r) {
    // "-2^2" is -2 squared, 4; the exponent's sign is read separately below, so "2^-1" gives 0.5.
    char sign = 0;
    if (IsDelimiter('+') || IsDelimiter('-')) {
        sign = token_[0];
        NextToken();
        if (error_) return;
    }
    Primary(r);
    if (error_) return;
    if (sign == '-') r = -r;
    if (!IsDelimiter('^')) return;
    NextToken();
    if (error_) return;
    char exponent_sign = 0;
    if (IsDelimiter('+') || IsDelimiter('-')) {
        exponent_sign = token_[0];
        NextToken();
        if (error_) return;
    }
    double t = 0.0;
    Primary(t);
    if (error_) return;
    if (exponent_sign == '-') t = -t;
    r = std::pow(r, t);
}

void Evaluator::Primary(double& r) {
    if (IsDelimiter('(')) {
        NextToken();
        if (error_) return;
        if (IsDelimiter(')')) {
            Raise(missing_argument);
            return;
        }
        bool inner_assigned = false;
        Statement(r, inner_assigned);
        if (error_) return;
        if (!IsDelimiter(')')) {
            Raise(unbalanced_parenthesis);
            return;
        }
        NextToken();
        return;
    }
    if (type_ == tk_number) {
        r = qv::parse_double(token_);
        NextToken();
        return;
    }
    if (type_ == tk_name) {
        // Only a "(" makes a name a call, so functions and variables do not clash: with sin=2
        // stored, "sin+1" gives 3.
        if (*pos_ == '(')
            FunctionCall(r);
        else
            NameValue(r);
        return;
    }
    // Reached when an operand is due but the text ends or another delimiter stands there, as in
    // "2+".
    Raise(syntax_error);
}

void Evaluator::FunctionCall(double& r) {
    const function_entry* f = nullptr;
    for (const function_entry& e : functions) {
        if (std::strcmp(e.name, token_) == 0) {
            f = &e;
            break;
        }
    }
    if (!f) {
        Raise(unknown_function);
        return;
    }
    NextToken(); // the "("
    if (error_) return;
    double args[4] = {0.0, 0.0, 0.0, 0.0};
    int count = 0;
    // Each pass begins on the "(" or "," before an argument, and Statement leaves the token after
    // it: in "max(1,2)" the first pass stops at ",", the second at ")", with count 2. The limit of
    // 4 keeps count inside args.
    do {
        NextToken();
        if (error_) return;
        if (IsDelimiter(')') || IsDelimiter(',')) {
            Raise(missing_argument);
            return;
        }
        bool inner_assigned = false;
        Statement(args[count], inner_assigned);
        if (error_) return;
        ++count;
    } while (IsDelimiter(',') && count < 4);
    NextToken(); // whatever closed the list
    if (error_) return;
    if (count != f->args) {
        // token_ has moved past the call by now, so the name comes from the table.
        Raise(wrong_argument_count, f->name);
        return;
    }
    r = f->fn(args[0], args[1], args[2]);
}

void Evaluator::NameValue(double& r) {
    // A leading underscore goes to the environment and not to the variables: "_size" reads SIZE.
    if (token_[0] == '_') {
        const char* text = environment_value(token_ + 1);
        if (!text) {
            Raise(unknown_variable);
            return;
        }
        r = qv::parse_double(text);
    } else if (!LookUp(token_, r)) {
        Raise(unknown_variable);
        return;
    }
    NextToken();
}
