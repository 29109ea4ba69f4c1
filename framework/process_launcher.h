#pragma once
// Starting child programs. The launcher is an interface so callers can be
// tested with a recording double; os_process_launcher() is the real one.
// Neither operation waits for a child. Not for the audio thread.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class process_launcher {
public:
    virtual ~process_launcher() = default;

    // Starts argv[0] (looked up on the search path when it names no folder)
    // with the arguments, working_folder as the child's current directory
    // (the caller's own stays as it is), the caller's environment and no
    // descriptors of the caller. Answers the child's id, or 0 with the reason
    // in `error`.
    virtual int64_t start(const std::vector<std::string>& argv, const std::string& working_folder,
                          std::string& error) = 0;

    // As start, but the child's standard output goes to a pipe whose read
    // end (non-blocking, closed on exec) lands in `output`; the caller reads
    // and closes it. Launchers that cannot answer 0 with the reason.
    virtual int64_t start_reading(const std::vector<std::string>& argv, const std::string& working_folder,
                                  int& output, std::string& error) {
        (void)argv, (void)working_folder, (void)output;
        error = "this launcher cannot read a child's output";
        return 0;
    }

    // True once the child has ended; the real launcher reaps it then.
    virtual bool has_ended(int64_t child) = 0;
};

// posix_spawn without a shell; the child's standard streams are /dev/null
// (standard output the pipe, for start_reading),
// every other descriptor is closed, signals start at their defaults. On
// Windows CreateProcessW with a command line quoted the way the C runtime
// splits it, the search path looked through without the current folder,
// the standard streams the null device and no other handle inherited, no
// console window; it cannot read a child's output.
process_launcher& os_process_launcher();

} // namespace qv
