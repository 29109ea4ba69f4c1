// qvhost validate: the torture suite. Each check runs in a process of its
// own (this program again, with the hidden command validate-check), so a
// crash or a hang takes only that check down and every check starts from a
// fresh process with no library loaded. The child tells its progress and
// findings on a pipe (validate_report.h); a child that crashes, or says
// nothing for the timeout, fails its check.

#include "framework/number_text.h"
#include "tools/qvhost/commands.h"
#include "tools/qvhost/host_error.h"
#include "tools/qvhost/validate_check.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the chosen checks one after another, each in a child process, and turns what comes back
// into a pass or FAIL line, a summary and an exit code. run_validate reads the options and loops
// over the checks; run_one builds the child's command line, follows its pipes through
// child_process, reaps it and judges the result. run_validate_check is the child's side: it runs a
// single check and reports on the descriptor it was given. Both sides read their shared options
// through read_common, so the command line that run_one writes must stay one that
// run_validate_check accepts. set_validate_program has to be called before run_validate can start
// anything.
extern char** environ;

namespace qvhost {

namespace {

// run_one uses this both as the file to start and as the child's argv[0]; while it is empty,
// run_validate refuses to run.
std::string program_path;

const char* const validate_help = R"(usage: qvhost validate PLUGIN.so [options]
  runs each check in a process of its own and prints a line for each and a summary;
  the exit code is 1 when any check fails
      --quick           fewer sample rates and block sizes (for CI: about a minute)
      --seed N          the random sequence (default: a new one, printed, to repeat a run)
      --level L         1 to 10: how much random work the checks do (default 5)
      --check NAMES     only these checks (names or numbers, comma-separated)
      --timeout S       seconds without progress that count as a hang (default 30)
      --allow-audio-allocation TEXT
                        count allocations on the audio thread from functions whose name holds
                        TEXT as warnings, like those of the built-in list; repeatable
checks:
)";

using clock_type = std::chrono::steady_clock;

// What run_one learned about a check. passed starts false and is set in one place only, so a hang,
// a crash or an odd exit counts as failed without further code.
struct check_outcome {
    bool passed = false;
    int warnings = 0;
    double seconds = 0;
    std::vector<std::string> lines; // what to show under the check's line
};

// Trades fd for a close-on-exec copy numbered 10 or higher and closes fd, so the caller owns just
// the copy. If this program was started with a standard descriptor closed, pipe2 can hand out 0 to
// 3, and the child's dup2 calls would then overwrite a pipe end they still need.
int move_high(int fd) {
    // Above the three standard descriptors and 3, which the child gets.
    int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return high;
}

// Owns a started child and the read ends of its two pipes. The destructor kills and reaps a child
// that wait has not reaped, so an exception on the way leaves neither a running process nor a
// zombie.
class child_process {
public:
    child_process(const std::vector<std::string>& argv) {
        int report[2], output[2];
        if (pipe2(report, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            throw host_error(exit_code::failure, std::string("cannot make a pipe: ") + strerror(errno));
        report_ = move_high(report[0]);
        output_ = move_high(output[0]);
        const int report_w = move_high(report[1]), output_w = move_high(output[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A check that reads standard input gets end of file at once instead of waiting on the
        // user's terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // Copies made by dup2 lose the close-on-exec flag, so 1, 2 and 3 survive into the new
        // program while the high-numbered originals close there.
        posix_spawn_file_actions_adddup2(&actions, output_w, 1);
        posix_spawn_file_actions_adddup2(&actions, output_w, 2);
        // The 3 must match the "--report-fd" value in run_one's argument list.
        posix_spawn_file_actions_adddup2(&actions, report_w, 3);
        std::vector<char*> args;
        // posix_spawn wants pointers to non-const char but does not write through them. They point
        // into argv, which outlives the call.
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // posix_spawn returns the error number rather than setting errno, hence strerror(err)
        // below.
        const int err = posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write ends: while it held them, the pipes would never reach
        // end of file and follow would run into its timeout even after the child had ended.
        close(report_w);
        close(output_w);
        // A constructor that throws gets no destructor call, so the read ends are closed by hand
        // here.
        if (err != 0) {
            close(report_);
            close(output_);
            throw host_error(exit_code::failure, "cannot start '" + argv[0] + "': " + strerror(err));
        }
    }
    ~child_process() {
        if (report_ >= 0) close(report_);
        if (output_ >= 0) close(output_);
        // After wait has reaped the child its pid may belong to another process, so it must not be
        // signalled again.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Reads what the child says until it closes its pipes, or until it
    // has said nothing for timeout_ms. on_line gets each report line.
    template <class F> bool follow(int timeout_ms, F on_line) {
        // Bytes after the last newline wait here for the next read: "s lo" followed by "ading\n"
        // gives one call with "s loading". A last line without its newline is dropped.
        std::string pending;
        auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        while (report_ >= 0 || output_ >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
            if (left.count() <= 0) return false;
            // A pipe that has ended has descriptor -1, which poll skips and for which it sets
            // revents to 0, so the other pipe can be followed alone.
            pollfd fds[2] = {{report_, POLLIN, 0}, {output_, POLLIN, 0}};
            const int n = poll(fds, 2, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            // On a timeout poll returns 0; the next pass then finds no time left and returns
            // false.
            if (n <= 0) continue;
            char buf[4096];
            // Tests for any event, not just POLLIN: when the writer is gone poll may report only a
            // hang-up, and it takes a read returning 0 to close our end.
            if (fds[0].revents) {
                const ssize_t got = read(report_, buf, sizeof buf);
                if (got <= 0) {
                    close(report_);
                    report_ = -1;
                } else {
                    pending.append(buf, static_cast<size_t>(got));
                    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                        on_line(pending.substr(0, nl));
                        pending.erase(0, nl + 1);
                    }
                    // Only bytes on the report pipe push the deadline on. Ordinary output does
                    // not, so a check that prints forever without reporting still counts as hung.
                    deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
                }
            }
            if (fds[1].revents) {
                const ssize_t got = read(output_, buf, sizeof buf);
                if (got <= 0) {
                    close(output_);
                    output_ = -1;
                } else {
                    output.append(buf, static_cast<size_t>(got));
                    // Trims in large steps instead of on every read: at 16384 bytes a further 4096
                    // make 20480, and the first 12288 go, leaving the last 8192.
                    if (output.size() > 16384) output.erase(0, output.size() - 8192);
                }
            }
        }
        return true;
    }

    // Blocks until the child has ended and returns the raw status for the WIFEXITED family of
    // macros. A hung child must be killed first, or this would wait with it.
    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }
    // Only sends the signal; wait must still follow to reap the child. SIGKILL cannot be caught or
    // ignored, so a stuck plug-in cannot hold it off.
    void kill_now() { kill(pid_, SIGKILL); }

    std::string output; // the child's standard output and error, the last part

private:
    pid_t pid_ = 0;
    bool reaped_ = false;
    int report_ = -1, output_ = -1;
};

// Splits the output into lines and appends the last 20 to the outcome, or nothing when there was
// no output. "a\nb\n" and "a\nb" both give two lines: a final newline adds no empty one.
void add_output_tail(check_outcome& o, const std::string& output) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < output.size()) {
        size_t nl = output.find('\n', from);
        if (nl == std::string::npos) nl = output.size();
        lines.push_back(output.substr(from, nl - from));
        from = nl + 1;
    }
    if (lines.empty()) return;
    o.lines.push_back("what it printed last:");
    // With 50 lines this starts at 30. The comparison comes first because the subtraction is
    // unsigned and would wrap for fewer than 20 lines.
    for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        o.lines.push_back("| " + lines[i]);
}

// index counts from 0 in validate_checks(). The seed, level and other settings travel on the
// command line, since the child shares no memory with this process.
check_outcome run_one(const validate_settings& s, size_t index, double timeout) {
    const validate_check& c = validate_checks()[index];
    // The check's name must come before the library: run_validate_check takes the first positional
    // argument as the name and leaves the next to read_common.
    std::vector<std::string> argv = {
        program_path, "validate-check",        c.name,        s.library, "--seed", std::to_string(s.seed),
        "--level",    std::to_string(s.level), "--report-fd", "3"};
    if (s.quick) argv.push_back("--quick");
    for (const std::string& a : s.allowed_allocations)
        argv.insert(argv.end(), {"--allow-audio-allocation", a});
    check_outcome o;
    const auto t0 = clock_type::now();
    child_process child(argv);
    std::string stage = "starting";
    int failures = 0;
    const bool ended = child.follow(static_cast<int>(timeout * 1000), [&](const std::string& line) {
        // A report line is a letter, a separator and the text: "w slow" counts a warning with the
        // text "slow". A lone "." has no effect here, as its arrival has already moved the
        // deadline in follow. The length test also keeps line[0] off an empty line.
        if (line.size() < 2 && line != ".") return;
        const std::string text = line.size() > 2 ? line.substr(2) : "";
        switch (line[0]) {
        case 's':
            // Remembered so that a hang or crash can be placed at the last stage the child
            // announced.
            stage = text;
            break;
        case 'n':
            o.lines.push_back("note: " + text);
            break;
        case 'w':
            ++o.warnings;
            o.lines.push_back("warning: " + text);
            break;
        case 'f':
            ++failures;
            o.lines.push_back(text);
            break;
        default:
            break;
        }
    });
    if (!ended) child.kill_now();
    const int status = child.wait();
    o.seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
    // This has to be tested before the signal: a child killed for hanging also ends by a signal
    // and would otherwise be shown as a crash.
    if (!ended) {
        o.lines.push_back(qv::format_c("hung: no progress for %g s, at: ", timeout) + stage);
        add_output_tail(o, child.output);
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        o.lines.push_back(qv::format_c("crashed with signal %d (%s), at: ", sig, strsignal(sig)) + stage);
        // A non-zero exit without any reported failure has no explanation yet, so the code and
        // output are shown. When failures were reported their lines explain it, and the last
        // branch leaves passed false.
        add_output_tail(o, child.output);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && failures == 0) {
        o.lines.push_back(
            qv::format_c("the check's process ended with exit code %d, at: ", WEXITSTATUS(status)) + stage);
        add_output_tail(o, child.output);
    } else {
        o.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && failures == 0;
    }
    return o;
}

// Accepts a name or the number shown in the help, which counts from 1: "3" gives index 2. An
// unknown name throws a usage error listing the valid ones.
size_t find_check(const std::string& name) {
    const auto& checks = validate_checks();
    for (size_t i = 0; i < checks.size(); ++i)
        if (name == checks[i].name || name == std::to_string(i + 1)) return i;
    std::string known;
    for (const auto& c : checks) known += std::string(known.empty() ? "" : ", ") + c.name;
    throw host_error(exit_code::usage, "no check named '" + name + "' (the checks: " + known + ")");
}

// Handles the option that opts stands on, so next() must have returned true. The first positional
// argument becomes the library; a second one, like any option not known here, ends in unknown(),
// which throws.
void read_common(option_reader& opts, validate_settings& s) {
    if (opts.is("--seed")) {
        const long v = opts.integer_value();
        if (v < 0 || v > 0x7FFFFFFF)
            throw host_error(exit_code::usage, "--seed must lie from 0 to 2147483647");
        s.seed = static_cast<uint32_t>(v);
    } else if (opts.is("--level")) {
        const long v = opts.integer_value();
        if (v < 1 || v > 10) throw host_error(exit_code::usage, "--level must lie from 1 to 10");
        s.level = static_cast<int>(v);
    } else if (opts.is("--quick")) {
        s.quick = true;
    } else if (opts.is("--allow-audio-allocation")) {
        s.allowed_allocations.push_back(opts.value());
    } else if (opts.is_positional() && s.library.empty()) {
        s.library = opts.current();
    } else {
        opts.unknown();
    }
}

} // namespace

void set_validate_program(const std::string& path) {
    program_path = path;
}

int run_validate(const command_args& args, std::ostream& out, std::ostream&) {
    option_reader opts(args);
    validate_settings s;
    // A value from 0 to 999999: a clock count of 1234567890123 gives 1234567890 and then 567890.
    s.seed =
        static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count() / 1000 % 1000000);
    double timeout = 30;
    std::vector<size_t> chosen;
    while (opts.next()) {
        if (opts.is("--help", "-h")) {
            out << validate_help;
            for (size_t i = 0; i < validate_checks().size(); ++i)
                out << qv::format_c("  %2zu %-12s ", i + 1, validate_checks()[i].name)
                    << validate_checks()[i].title << "\n";
            return 0;
        } else if (opts.is("--check")) {
            const std::string list = opts.value();
            // The <= lets an empty part reach find_check, which refuses it: "--check=" or a
            // trailing comma is an error instead of being passed over. For "1,3" from goes 0, 2, 4
            // and the indices are 0 and 2.
            for (size_t from = 0; from <= list.size();) {
                size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                const size_t c = find_check(list.substr(from, comma - from));
                // Keeps the order given and drops repeats, also when one check is named once by
                // name and once by number.
                if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
                from = comma + 1;
            }
        } else if (opts.is("--timeout")) {
            timeout = opts.number_value();
            if (!(timeout > 0 && timeout <= 3600))
                throw host_error(exit_code::usage, "--timeout must lie above 0 and up to 3600");
        } else {
            read_common(opts, s);
        }
    }
    if (s.library.empty())
        throw host_error(exit_code::usage, "validate needs a plug-in library (qvhost validate --help)");
    std::error_code ec;
    // With ec passed, a path that cannot be examined gives false instead of an exception and so
    // ends in the same message as a missing file.
    if (!std::filesystem::is_regular_file(s.library, ec))
        throw host_error(exit_code::no_library, "no plug-in library at '" + s.library + "'");
    s.library = std::filesystem::absolute(s.library, ec).string();
    if (program_path.empty())
        throw host_error(exit_code::failure, "validate runs only from the qvhost program");
    if (chosen.empty())
        for (size_t i = 0; i < validate_checks().size(); ++i) chosen.push_back(i);

    out << "validating " << s.library << "\n"
        << qv::format_c("seed %u, level %d%s\n", s.seed, s.level, s.quick ? ", quick" : "") << std::flush;
    int passed = 0, failed = 0, not_run = 0, warnings = 0;
    // Cleared when the check at index 0 fails; later ones are then listed but not started. If
    // --check leaves that check out, this stays true throughout.
    bool loads = true;
    const auto t0 = clock_type::now();
    for (size_t i : chosen) {
        const validate_check& c = validate_checks()[i];
        // Flushed before the child starts, so the title of the running check is visible during a
        // long wait.
        out << qv::format_c("  %2zu %-32s ", i + 1, c.title) << std::flush;
        if (!loads) {
            out << "not run (the library does not load)\n";
            ++not_run;
            continue;
        }
        const check_outcome o = run_one(s, i, timeout);
        out << (o.passed ? "pass" : "FAIL") << qv::format_c("  %.2f s\n", o.seconds);
        for (const std::string& line : o.lines) out << "      " << line << "\n";
        out << std::flush;
        (o.passed ? passed : failed) += 1;
        warnings += o.warnings;
        if (i == 0 && !o.passed) loads = false;
    }
    out << qv::format_c("%zu check%s: %d passed, %d failed", chosen.size(), chosen.size() == 1 ? "" : "s",
                        passed, failed);
    if (not_run) out << qv::format_c(", %d not run", not_run);
    out << qv::format_c(", %d warnings (%.1f s)", warnings,
                        std::chrono::duration<double>(clock_type::now() - t0).count());
    if (failed || not_run) out << qv::format_c("; repeat with --seed %u", s.seed);
    out << "\n";
    return failed || not_run ? static_cast<int>(exit_code::failure) : 0;
}

// The child's side of run_one. A crash in the check ends this process and is seen by the parent as
// a signal; a normal end gives 1 when failures were reported, else 0.
int run_validate_check(const command_args& args, std::ostream&, std::ostream&) {
    option_reader opts(args);
    validate_settings s;
    std::string name;
    // Stays -1 when the option is missing, which the test below refuses.
    int fd = -1;
    while (opts.next()) {
        if (opts.is("--report-fd"))
            fd = static_cast<int>(opts.integer_value());
        else if (opts.is_positional() && name.empty())
            name = opts.current();
        else
            read_common(opts, s);
    }
    if (name.empty() || s.library.empty() || fd < 0)
        throw host_error(exit_code::usage,
                         "validate-check CHECK PLUGIN.so --report-fd FD [--seed N] [--level L] [--quick]");
    const size_t index = find_check(name);
    check_report report(fd);
    {
        // The inner block destroys cx before the failures are counted, so whatever its clean-up
        // does comes before the exit code is chosen.
        check_context cx(s, report, static_cast<int>(index) + 1);
        try {
            validate_checks()[index].run(cx);
        } catch (const std::exception& e) {
            report.fail(e.what());
        }
    }
    return report.failures() > 0 ? 1 : 0;
}

} // namespace qvhost
