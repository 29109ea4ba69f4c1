#pragma once
// Shell command lines for tests that run the installed tools as a user would.

#include <string>

// Runs the line with /bin/sh; answers what it printed on both streams.
std::string run_command_line(const std::string& command);

// The text as one shell word, whatever it holds.
std::string shell_quoted(const std::string& s);
