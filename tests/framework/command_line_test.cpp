/*
 * Runs a table of command lines through the splitter and compares the whole argument list each
 * time. The program name follows simpler rules than the arguments after it: quotes group its text,
 * but a backslash before a quote stays an ordinary character.
 */
#include "framework/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(FrameworkCommandLine, SplitsByWindowsRules) {
    struct split_case {
        std::string text;
        std::vector<std::string> args;
    };
    // In later arguments backslashes matter only right before a quote: two become one and the
    // quote still groups, three become one and a literal quote.
    const split_case cases[] = {
        {"", {}},
        {" \t ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" /q)", {R"(C:\Program Files\x.exe)", "/q"}},
        {R"(pr"o g"ram x)", {"pro gram", "x"}},
        {R"(C:\dir\"x y" z)", {R"(C:\dir\x y)", "z"}}, // no escapes in the program
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog a\"b)", {"prog", R"(a"b)"}},
        {R"(prog a\\"b c")", {"prog", R"(a\b c)"}},
        {R"(prog a\\\"b)", {"prog", R"(a\"b)"}},
        {R"(prog a\b\\c d\\)", {"prog", R"(a\b\\c)", R"(d\\)"}},
        {R"(prog "")", {"prog", ""}},
        {R"(prog "a""b" c)", {"prog", R"(a"b)", "c"}},
        {R"(prog "open to the end)", {"prog", "open to the end"}},
        {R"(prog \"a b\")", {"prog", R"("a)", R"(b")"}},
    };
    for (const split_case& c : cases) EXPECT_EQ(qv::split_command_line(c.text), c.args) << c.text;
}

} // namespace
