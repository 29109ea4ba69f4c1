#pragma once
// One-line formula evaluator: numbers, + - * / % ^, parentheses, assignable
// variables, the constants pi and e, a table of math functions and
// environment variables read as "_name".
//
// Every instance keeps its own parse state and variables, so each user (the
// panel editor on the UI thread, a wave shaper on the audio thread) owns one
// and none is shared between threads. An instance is not reentrant.
// Evaluate never allocates, locks or throws, so it may run on the audio thread.

class Evaluator {
public:
    enum : int {
        max_formula = 299, // longer formulas are cut here
        max_token = 31,    // longer number tokens are cut here
        max_name = 15,     // names are cut here
        max_variables = 50,
    };

    enum error_code : int {
        ok = 0,
        syntax_error = 1,
        unbalanced_parenthesis = 2,
        division_by_zero = 3,
        unknown_variable = 4,
        too_many_variables = 5,
        unknown_function = 6,
        wrong_argument_count = 7,
        missing_argument = 8,
        empty_expression = 9,
    };

    Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // Answers an error code. result is set to 0 first; on success it holds the
    // value and `assigned` tells whether the formula was an assignment. On an
    // error `assigned` is untouched and result holds what the parse had stored.
    // Tokens left after the statement are ignored.
    int Evaluate(const char* formula, double& result, bool& assigned);

    // Replaces any variable of that name (cut to 15 characters); false when
    // all 50 slots are taken.
    bool SetValue(const char* name, double value);

    // The last error's position in the formula and its token (for a wrong
    // argument count, the function's name).
    int ErrorPosition() const { return error_pos_; }
    const char* ErrorToken() const { return error_token_; }

    // The text of an error code ("" for 0 and unknown codes).
    static const char* ErrorText(int code);

private:
    enum token_kind : int { tk_end = 0, tk_name = 1, tk_delimiter = 2, tk_number = 3 };

    struct variable {
        char name[max_name + 1];
        double value;
    };

    bool RemoveVariable(const char* name);
    bool LookUp(const char* name, double& value) const;

    void NextToken();
    bool IsDelimiter(char c) const { return type_ == tk_delimiter && token_[0] == c; }
    void Raise(int code, const char* token = nullptr);

    void Statement(double& r, bool& assigned);
    void Expression(double& r);
    void Term(double& r);
    void Power(double& r);
    void Primary(double& r);
    void FunctionCall(double& r);
    void NameValue(double& r);

    char expr_[max_formula + 1];
    const char* pos_ = expr_;
    char token_[max_token + 1];
    int type_ = tk_end;
    int error_ = 0;
    int error_pos_ = 0;
    char error_token_[max_token + 1];
    variable vars_[max_variables];
};
