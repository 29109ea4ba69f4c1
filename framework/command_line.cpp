/*
 * Cuts a command text into arguments in one forward pass, with a single index shared by two
 * stages. The first reads the program and only toggles on quotes; the second loops over the
 * remaining arguments and counts backslashes, since their meaning depends on whether a quote
 * follows.
 */
#include "framework/command_line.h"

namespace qv {
namespace {
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

std::vector<std::string> split_command_line(std::string_view text) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && is_blank(text[i])) ++i;
    if (i == n) return args;

    // The program: quotes only guard blanks.
    std::string program;
    bool quoted = false;
    for (; i < n && (quoted || !is_blank(text[i])); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else
            program += text[i];
    }
    args.push_back(std::move(program));

    for (;;) {
        while (i < n && is_blank(text[i])) ++i;
        if (i == n) break;
        std::string arg;
        quoted = false;
        while (i < n) {
            std::size_t slashes = 0;
            while (i < n && text[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && text[i] == '"') {
                // Three backslashes and a quote give 3 / 2 = 1 backslash and, 3 being odd, a
                // literal quote.
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            arg.append(slashes, '\\');
            // Tested after the pending backslashes are stored, so a run at the very end is kept.
            if (i == n || (!quoted && is_blank(text[i]))) break;
            arg += text[i++];
        }
        // Stored even when empty, so a lone pair of quotes yields an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

} // namespace qv
