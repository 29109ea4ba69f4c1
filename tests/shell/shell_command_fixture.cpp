/*
 * Collects a command's output through a pipe and quotes words for such lines.
 */
#include "tests/shell/shell_command_fixture.h"

#include <cstdio>

std::string run_command_line(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    // A quote inside closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
