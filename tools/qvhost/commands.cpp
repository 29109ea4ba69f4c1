/*
 * Finds the first argument in a table of subcommands, runs that row's function with the remaining
 * arguments, and turns exceptions into one line on err and an exit code. The subcommands read
 * their arguments with option_reader, also implemented here: next() moves to an argument, is() and
 * is_positional() classify it, and the value functions fetch what belongs to it. The order
 * matters, because fetching a value can itself consume an argument.
 */
#include "tools/qvhost/commands.h"
#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"

#include <cmath>
#include <exception>
#include <ostream>

namespace qvhost {

namespace {

// Prints from the same table that run_qvhost searches, so a new row shows up here unless its
// summary is null.
int run_help(const command_args&, std::ostream& out, std::ostream&) {
    out << "qvhost: a command-line VST 2 host\n\nusage:\n";
    for (const command& c : command_table())
        if (c.summary) out << "  qvhost " << c.name << " " << c.usage << "\n      " << c.summary << "\n";
    out << "\nexit codes: 0 done, 1 failed, 2 bad command line, 3 library missing or not loadable,\n"
           "4 no entry point, 5 the effect refused to open, 6 the editor refused to open\n";
    return 0;
}

} // namespace

// Built on the first call and kept, so the reference stays valid for the rest of the program.
const std::vector<command>& command_table() {
    static const std::vector<command> table = {
        {"info", "PLUGIN.so [set-up options]",
         "print the effect's names, ids, pins, flags, category, programs and parameters", run_info},
        {"render", "PLUGIN.so -o OUT.wav [options]  (qvhost render --help lists them)",
         "render audio with MIDI from a file or from notes and write a WAV file", run_render},
        {"compare", "A.wav B.wav [--tolerance X]",
         "compare two WAV files sample by sample; fails when they differ by more than X (default 0)", run_compare},
#if !defined(QVHOST_INFO_AND_RENDER_ONLY)
        {"chunk", "save|load PLUGIN.so FILE [--preset] [set-up options]",
         "save the effect's bank (or program) chunk to a file, or load one and print the state", run_chunk},
        {"fxp", "save|load PLUGIN.so FILE.fxp [set-up options]",
         "save the current program to a program file, or load one and print the state", run_fxp},
        {"fxb", "save|load PLUGIN.so FILE.fxb [set-up options]",
         "save all programs to a bank file, or load one and print the state", run_fxb},
        {"validate", "PLUGIN.so [--quick] [--seed N] [--level 1..10] [--check NAMES]",
         "run the torture suite of checks on the effect, each in a process of its own", run_validate},
        {"validate-check", "CHECK PLUGIN.so --report-fd FD [options]", nullptr, run_validate_check},
        {"editor",
         "PLUGIN.so [set-up options] [--size WxH] [--script FILE] [--midi-list FILE] --png FILE | --x11",
         "open the effect's editor headless, play a script on it and save its picture (--x11: show it on the X "
         "display)",
         run_editor},
#endif
        {"help", "", "print this text", run_help},
    };
    return table;
}

int run_qvhost(const command_args& args, std::ostream& out, std::ostream& err) {
    // No arguments at all counts as a request for help and returns 0; testing empty() first also
    // protects args[0].
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return run_help(args, out, err);
    for (const command& c : command_table()) {
        if (args[0] != c.name) continue;
        try {
            // The temporary list lives until run returns, which matters because option_reader
            // keeps only a reference to the list it is given.
            return c.run(command_args(args.begin() + 1, args.end()), out, err);
        } catch (const host_error& e) {
            err << "qvhost: " << e.what() << "\n";
            return static_cast<int>(e.code());
        } catch (const std::exception& e) {
            err << "qvhost: " << e.what() << "\n";
            return static_cast<int>(exit_code::failure);
        }
    }
    err << "qvhost: unknown command '" << args[0] << "' (qvhost help lists them)\n";
    return static_cast<int>(exit_code::usage);
}

bool option_reader::next() {
    // at_ starts at the largest size_t, so the first increment wraps to 0.
    if (++at_ >= args_.size()) return false;
    const std::string& a = args_[at_];
    size_t eq = a.find('=');
    // Only long options split at "=": "--seed=7" becomes "--seed" and "7", while "-o=x" and a file
    // named "a=b.so" stay whole. "--check=" has an inline value that is empty, which is not the
    // same as a missing one.
    has_inline_ = a.size() > 2 && a.compare(0, 2, "--") == 0 && eq != std::string::npos;
    name_ = has_inline_ ? a.substr(0, eq) : a;
    inline_value_ = has_inline_ ? a.substr(eq + 1) : std::string();
    return true;
}

bool option_reader::is(const char* long_name, const char* short_name) const {
    return name_ == long_name || (short_name && name_ == short_name);
}

// An empty argument and a lone "-" count as positional too.
bool option_reader::is_positional() const {
    return name_.empty() || name_[0] != '-' || name_ == "-";
}

// In the "--name value" form this steps onto the next argument, so call it once per option; a
// second call would take another argument. The next argument is taken whatever it looks like,
// which lets "-5" be a value.
std::string option_reader::value() {
    if (has_inline_) return inline_value_;
    if (at_ + 1 >= args_.size()) throw host_error(exit_code::usage, "option " + name_ + " needs a value");
    return args_[++at_];
}

double option_reader::number_value() {
    std::string name = name_, text = value();
    int used = 0;
    double v = qv::parse_double(text.c_str(), &used);
    // used must cover the whole text, so "5x" is refused. Empty text needs its own test, since
    // there 0 characters used equals the size.
    if (text.empty() || used != static_cast<int>(text.size()) || !std::isfinite(v))
        throw host_error(exit_code::usage, "option " + name + ": '" + text + "' is not a number");
    return v;
}

long option_reader::integer_value() {
    std::string name = name_;
    double v = number_value();
    // The limit of 2e9 keeps the cast in range where long has 32 bits. 2.5 fails because its floor
    // is 2.
    if (v != std::floor(v) || std::fabs(v) > 2e9)
        throw host_error(exit_code::usage, "option " + name + " needs a whole number");
    return static_cast<long>(v);
}

void option_reader::unknown() const {
    // Shows the argument as typed, with any "=value" part. It reads at_, so call it before value()
    // has moved on.
    throw host_error(exit_code::usage, "unknown option '" + args_[at_] + "'");
}

} // namespace qvhost
