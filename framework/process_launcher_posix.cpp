/*
 * Starts child programs with posix_spawnp and checks on them without waiting. Both start functions
 * go through spawn, which validates the texts, lists what the child does before the program runs,
 * and answers its id or 0. start_reading adds a pipe around that. The caller keeps the id and
 * polls has_ended, which also reaps the child. The launcher object itself holds no state.
 */
#include "framework/process_launcher.h"

#include "framework/os.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv {
namespace {

class posix_launcher : public process_launcher {
public:
    int64_t start(const std::vector<std::string>& argv, const std::string& working_folder,
                  std::string& error) override {
        return spawn(argv, working_folder, nullptr, error);
    }

    int64_t start_reading(const std::vector<std::string>& argv, const std::string& working_folder, int& output,
                          std::string& error) override {
        int fds[2];
        // Both ends close on exec; the copy spawn makes on descriptor 1 does not carry that flag,
        // so the child keeps its output.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = std::error_code(errno, std::generic_category()).message();
            return 0;
        }
        int64_t child = spawn(argv, working_folder, &fds[1], error);
        // The parent must drop its write end, or the reader would never see the end of the output.
        close(fds[1]);
        if (!child) {
            close(fds[0]);
            return 0;
        }
        // Set on the read end alone, so the child's writes still block when the pipe is full.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        output = fds[0];
        return child;
    }

    // waitpid answers 0 while the child runs. Pass only ids from a start, and drop an id once this
    // is true: the system may reuse it.
    bool has_ended(int64_t child) override {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(static_cast<pid_t>(child), &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        // ECHILD: the host reaps children itself (SIGCHLD ignored).
        return r != 0;
    }

private:
    // out: the write end the child's standard output goes to (else /dev/null).
    static int64_t spawn(const std::vector<std::string>& argv, const std::string& working_folder, const int* out,
                         std::string& error) {
        if (argv.empty() || argv[0].empty()) {
            error = "no program named";
            return 0;
        }
        // The system takes C strings, so an argument would be cut short at an inner NUL.
        for (const std::string& a : argv) {
            if (a.find('\0') != std::string::npos) {
                error = "an argument holds a NUL byte";
                return 0;
            }
        }
        if (working_folder.find('\0') != std::string::npos) {
            error = "the folder name holds a NUL byte";
            return 0;
        }
        // Patches name files the Windows way.
        std::string program = native_path(CString(argv[0].c_str())).str();
        // These pointers borrow from program and argv, which outlive the spawn call. Only the
        // program's name is converted; the other arguments go as given.
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        args.push_back(program.data());
        for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(const_cast<char*>(argv[i].c_str()));
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // The posix_spawn functions return their error instead of setting errno. The first failure
        // skips the remaining steps but still reaches the two destroy calls.
        int rc = 0;
        if (!working_folder.empty())
            rc = posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
        if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (rc == 0)
            rc = out ? posix_spawn_file_actions_adddup2(&actions, *out, 1)
                     : posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (rc == 0) rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Actions run in the order added, so this must come last: the dup2 above still needs the
        // pipe's descriptor.
        if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        // The host may block or ignore signals; the child starts clean.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
        if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
        // Without these flags the mask and the default set are ignored.
        if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        if (rc == 0) rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, args.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            error = std::error_code(rc, std::generic_category()).message();
            return 0;
        }
        return pid;
    }
};

} // namespace

// Built on the first call, even when threads race for it, and shared by all callers.
process_launcher& os_process_launcher() {
    static posix_launcher launcher;
    return launcher;
}

} // namespace qv
