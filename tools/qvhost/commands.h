#pragma once
// The command line of qvhost: a table of subcommands, each a function from
// its arguments to an exit code (host_error codes). A new subcommand is one
// more function and one more row in the table (commands.cpp). The Windows
// program (QVHOST_INFO_AND_RENDER_ONLY) has info, render and compare.

#include <iosfwd>
#include <string>
#include <vector>

namespace qvhost {

using command_args = std::vector<std::string>;

struct command {
    const char* name;
    const char* usage;   // arguments after the name
    const char* summary; // one line; null for commands help does not list
    int (*run)(const command_args& args, std::ostream& out, std::ostream& err);
};

const std::vector<command>& command_table();

// args without the program name. Errors go to err as one line starting
// with "qvhost: "; the answer is the exit code.
int run_qvhost(const command_args& args, std::ostream& out, std::ostream& err);

int run_info(const command_args& args, std::ostream& out, std::ostream& err);
int run_render(const command_args& args, std::ostream& out, std::ostream& err);
int run_compare(const command_args& args, std::ostream& out, std::ostream& err);
int run_chunk(const command_args& args, std::ostream& out, std::ostream& err);
int run_fxp(const command_args& args, std::ostream& out, std::ostream& err);
int run_fxb(const command_args& args, std::ostream& out, std::ostream& err);
int run_validate(const command_args& args, std::ostream& out, std::ostream& err);
int run_editor(const command_args& args, std::ostream& out, std::ostream& err);
int run_validate_check(const command_args& args, std::ostream& out, std::ostream& err);

// The program validate starts for each check: qvhost itself (main sets
// it; a test program that calls run_validate names the qvhost it built).
void set_validate_program(const std::string& path);

class plugin_instance;
// The program list and the parameters with their displays, as info prints them.
void print_programs_and_parameters(plugin_instance& plugin, std::ostream& out);

// Option reading shared by the subcommands. Options come as "--name value"
// or "--name=value"; anything not starting with "-" is positional.
class option_reader {
public:
    explicit option_reader(const command_args& args) : args_(args) {}
    // Steps to the next argument; false at the end.
    bool next();
    bool is(const char* long_name, const char* short_name = nullptr) const;
    bool is_positional() const;
    const std::string& current() const { return args_[at_]; }
    std::string value();   // the option's value; host_error (usage) when missing
    double number_value(); // a finite number
    long integer_value();  // a whole number
    [[noreturn]] void unknown() const;

private:
    const command_args& args_;
    size_t at_ = static_cast<size_t>(-1);
    std::string name_, inline_value_;
    bool has_inline_ = false;
};

} // namespace qvhost
