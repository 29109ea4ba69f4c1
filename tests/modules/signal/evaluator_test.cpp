/*
 * Drives the formula evaluator through its public calls and checks the code, value, assigned flag
 * and error details each call leaves behind. The table of formulas gives each row a fresh
 * Evaluator, so no variable carries over. The later tests keep one instance through a series of
 * calls, and there the order matters: an assignment or removal decides what the next formula sees.
 * Code 0 means success, and 1 to 9 select an error text.
 */
#include "modules/signal/Evaluator.h"
#include "framework/CString.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A row holds what Evaluate must return and what it must leave in the result. The value is checked
// on errors too, so a failing row records the partial result: "(1 + 2" returns 2 with 3 already
// stored.
struct formula_case {
    std::string formula;
    int code;
    double value;
};

// Gives an empty string when n is zero or negative. For the cut at 299 characters, 200 copies of
// "1+" make 400; the part kept has 150 ones and 149 plus signs and ends on a digit, so it is still
// a complete sum.
std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(SignalEvaluator, FormulasToCodesAndValues) {
    const formula_case cases[] = {
        {"", 9, 0},
        {" \t ", 9, 0},
        {"2 3", 0, 2}, // what follows a statement is ignored
        {"1 + 2 * 3 - 4 / 8", 0, 6.5},
        {"10 - 4 - 3", 0, 3}, // left-associative
        {"-2^2", 0, 4},       // the sign binds tighter than ^
        {"2^3^2", 0, 8},      // one ^ only, the rest ignored
        {"2^-1", 0, 0.5},
        {"2 - -3", 0, 5},
        {"-7 % 3", 0, -1}, // the remainder follows the left side
        {"1.5.2", 0, 1.5},
        {".", 0, 0},
        {"SIN(PI/2)", 0, 1},
        {"cos(0) + tan(0) + asin(1)*0 + acos(1) + atan(0)", 0, 1},
        {"sinh(0) + cosh(0) + tanh(0)", 0, 1},
        {"exp(1) - e", 0, 0},
        {"log(e) + log10(1000)", 0, 4},
        {"sqrt(16) + floor(-1.5) + ceil(1.2) + abs(-3)", 0, 7},
        {"hypot(3, 4)", 0, 5},
        {"deg(pi)", 0, 180},
        {"rad(180)", 0, 3.141592653589793},
        {"sgn(0)", 0, 1},
        {"sgn(-0.1)", 0, -1},
        {"min(2, 3) + max(2, 3)", 0, 5},
        {"max((1), (2))", 0, 2},
        {"1/0", 3, 1}, // the left side was already stored
        {"5 % 0", 3, 5},
        {"sin()", 8, 0},
        {"min(1,)", 8, 0},
        {"min(1)", 7, 0},
        {"min(1,2,3,4,5)", 7, 0},
        {"frob(1)", 6, 0},
        {"(1 + 2", 2, 3},
        {"()", 8, 0},
        {"1 + $", 1, 1},
        {"1 +", 1, 1},
        {"nothing", 4, 0},
        {"_qv_no_such_variable", 4, 0},
        // A number run longer than a token keeps its first 31 characters
        // and is still one token.
        {"1" + std::string(40, '0'), 0, 1e30},
        {"0." + std::string(38, '0') + "5+2", 0, 2},
        // Formulas are cut at 299 characters: 150 ones of the 200.
        {repeat("1+", 200), 0, 150},
    };
    for (const formula_case& c : cases) {
        Evaluator ev;
        // No row expects -99, so a result that was never written shows up. The flag starts true
        // because success must clear it, while an error must leave it as it was.
        double v = -99;
        bool assigned = true;
        EXPECT_EQ(ev.Evaluate(c.formula.c_str(), v, assigned), c.code) << c.formula;
        // The tolerance is relative above 1 and absolute below it: 1e30 may be off by 1e18, a
        // result of 0 by 1e-12.
        EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.formula;
        if (c.code == 0) {
            EXPECT_FALSE(assigned) << c.formula;
        } else {
            EXPECT_TRUE(assigned) << "the flag is left alone on error: " << c.formula;
        }
    }
}

TEST(SignalEvaluator, ErrorTextsPositionsAndTokens) {
    EXPECT_STREQ(Evaluator::ErrorText(0), "");
    EXPECT_STREQ(Evaluator::ErrorText(1), "Syntax error");
    EXPECT_STREQ(Evaluator::ErrorText(2), "Unbalanced parenthesis");
    EXPECT_STREQ(Evaluator::ErrorText(3), "Division by zero");
    EXPECT_STREQ(Evaluator::ErrorText(4), "Unknown variable");
    EXPECT_STREQ(Evaluator::ErrorText(5), "Maximum variables exceeded");
    EXPECT_STREQ(Evaluator::ErrorText(6), "Unrecognised funtion");
    EXPECT_STREQ(Evaluator::ErrorText(7), "Wrong number of arguments to funtion");
    EXPECT_STREQ(Evaluator::ErrorText(8), "Missing an argument");
    EXPECT_STREQ(Evaluator::ErrorText(9), "Empty expression");
    // One past the last code gives an empty text, just as 0 does.
    EXPECT_STREQ(Evaluator::ErrorText(10), "");

    Evaluator ev;
    double v;
    bool a;
    EXPECT_EQ(ev.Evaluate("2 + $", v, a), 1);
    // Positions count from 0, so the $ in "2 + $" is at 4.
    EXPECT_EQ(ev.ErrorPosition(), 4);
    EXPECT_STREQ(ev.ErrorToken(), "$");
    EXPECT_EQ(ev.Evaluate("1 + max(1)", v, a), 7);
    // A wrong argument count is reported against the function's name, not against the argument or
    // the bracket.
    EXPECT_STREQ(ev.ErrorToken(), "max");
    EXPECT_EQ(ev.Evaluate("Foo + 1", v, a), 4);
    // Names come back in lower case, whatever the formula used.
    EXPECT_STREQ(ev.ErrorToken(), "foo");
}

TEST(SignalEvaluator, VariablesAssignAndRemove) {
    Evaluator ev;
    double v;
    bool a = false;
    EXPECT_EQ(ev.Evaluate("x = 3", v, a), 0);
    EXPECT_TRUE(a);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ev.Evaluate("x * 2", v, a), 0);
    EXPECT_FALSE(a);
    EXPECT_EQ(v, 6);
    // Nothing after the equals sign removes the variable. It still counts as an assignment with
    // the value 0, and the next lookup fails with code 4.
    EXPECT_EQ(ev.Evaluate("x =", v, a), 0);
    EXPECT_TRUE(a);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ev.Evaluate("x", v, a), 4);

    // The inner assignment takes effect, as the lookup of y shows, but the flag stays false
    // because the statement as a whole is a product.
    EXPECT_EQ(ev.Evaluate("(y = 2) * 3", v, a), 0);
    EXPECT_FALSE(a);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(ev.Evaluate("y", v, a), 0);
    EXPECT_EQ(v, 2);

    // A variable hides a constant; names are cut to 15 characters.
    EXPECT_EQ(ev.Evaluate("pi = 3", v, a), 0);
    EXPECT_EQ(ev.Evaluate("pi", v, a), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ev.Evaluate("abcdefghijklmnopqrst = 4", v, a), 0);
    // Both spellings begin with the 15 letters abcdefghijklmno, so they name one variable: 4 + 1
    // gives 5.
    EXPECT_EQ(ev.Evaluate("abcdefghijklmnoXYZ + 1", v, a), 0);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(ev.SetValue("abcdefghijklmnopqrst", 7)); // replaces, not adds
    EXPECT_EQ(ev.Evaluate("abcdefghijklmno", v, a), 0);
    EXPECT_EQ(v, 7);
}

TEST(SignalEvaluator, FiftyVariablesAtMost) {
    Evaluator ev;
    double v;
    bool a;
    for (int i = 0; i < 50; ++i) {
        CString f = CString::Formatted("v%d = %d", i, i);
        // Stops at the first failure, because the checks below mean something only with all 50
        // slots taken.
        ASSERT_EQ(ev.Evaluate(f.c_str(), v, a), 0) << i;
    }
    EXPECT_EQ(ev.Evaluate("v50 = 1", v, a), 5);
    // SetValue reports a full table by returning false, where Evaluate returns 5.
    EXPECT_FALSE(ev.SetValue("other", 1));
    EXPECT_EQ(ev.Evaluate("v7 = 70", v, a), 0) << "a known name is replaced";
    EXPECT_EQ(ev.Evaluate("v7 + v49", v, a), 0);
    EXPECT_EQ(v, 119);
    EXPECT_EQ(ev.Evaluate("v7 =", v, a), 0);
    EXPECT_EQ(ev.Evaluate("v50 = 1", v, a), 0) << "a removed variable frees its slot";
}

TEST(SignalEvaluator, EnvironmentIsReadWhateverTheCase) {
    ASSERT_EQ(setenv("QV_EVAL_LEVEL", "2.5 volts", 1), 0);
    ASSERT_EQ(setenv("QV_EVAL_WORD", "high", 1), 0);
    Evaluator ev;
    double v;
    bool a;
    // The leading number of the text is used and the rest dropped: 2.5 * 2 is 5. A text with no
    // leading number, such as "high", counts as 0.
    EXPECT_EQ(ev.Evaluate("_QV_EVAL_LEVEL * 2", v, a), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(ev.Evaluate("_qv_eval_word + 1", v, a), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ev.Evaluate("_qv_eval_none", v, a), 4);
    EXPECT_EQ(ev.Evaluate("_qv_eval_level = 1", v, a), 0) << "assigning makes a variable";
    // The assignment went into the evaluator only; the process environment keeps its text.
    EXPECT_STREQ(getenv("QV_EVAL_LEVEL"), "2.5 volts");
    unsetenv("QV_EVAL_LEVEL");
    unsetenv("QV_EVAL_WORD");
}

TEST(SignalEvaluator, InstancesShareNothing) {
    Evaluator one, two;
    double v;
    bool a;
    ASSERT_EQ(one.Evaluate("q = 1", v, a), 0);
    EXPECT_EQ(two.Evaluate("q", v, a), 4);
    // An error in one instance must not disturb the variables of the other, which is read next.
    EXPECT_EQ(two.Evaluate("1 + $", v, a), 1);
    EXPECT_EQ(one.Evaluate("q + 1", v, a), 0);
    EXPECT_EQ(v, 2);
}

TEST(SignalEvaluatorThreads, OneEvaluatorPerThread) {
    // Each thread has its own Evaluator and its own counter, and the counters are read only after
    // both joins, so no locking is needed.
    auto work = [](double k, int* failures) {
        Evaluator ev;
        for (int i = 0; i < 2000; ++i) {
            ev.SetValue("x", i);
            double v = 0;
            bool a;
            // The exact comparison holds because every value is a small whole number, which a
            // double stores without rounding.
            if (ev.Evaluate("k = x * 2 + 1", v, a) != 0 || v != i * 2 + 1) ++*failures;
            ev.SetValue("k", k);
            // The $ is met before the missing bracket is noticed, so the code is 1 and not 2;
            // counted from 0 it stands at 9.
            if (ev.Evaluate("k * (1 + $", v, a) != 1 || ev.ErrorPosition() != 9) ++*failures;
        }
    };
    int f1 = 0, f2 = 0;
    std::thread t1(work, 1.0, &f1), t2(work, 2.0, &f2);
    t1.join();
    t2.join();
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, 0);
}

} // namespace
