/*
 * Runs zenity or kdialog as a child process and turns the first line of its output into the answer
 * to a file request. Both ways in share start(), which picks the program and builds its arguments,
 * and read_some() and finish(), which collect the output and deliver the path. browse() leaves the
 * reading to a poller and returns at once; run_to_answer() loops over pump() until the output
 * ends. The pollers hold the launcher and not the dialog, so the launcher has to outlive them.
 */
#include "framework/gui/chooser_file_dialog.h"

#include "framework/gui/ui_tasks.h"
#include "framework/gui/window_manager.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/process_launcher.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::gui {
namespace {

std::string joined(const std::vector<CString>& patterns) {
    std::string s;
    for (const CString& p : patterns) {
        if (!s.empty()) s += ' ';
        s += p.view();
    }
    return s;
}

// The answer is copied into a task for the pump and not called here, so browse() returns before
// its caller hears of the cancel.
void cancelled(const file_dialog_answer& answer, const CString& why) {
    message_box(why, "Corvalune", MB_OK | MB_ICONWARNING);
    run_from_pump([answer] { answer(false, CString()); });
}

// What a running chooser said so far.
struct reading {
    process_launcher* launcher;
    int64_t child;
    // Set to -1 once closed, which also tells the poller in browse() that the output is done.
    int fd;
    std::string out;
    file_dialog_answer answer;
    bool answered = false;
};

// Reads what is there; true once the output has ended.
bool read_some(reading& r) {
    char buf[4096];
    for (;;) {
        // Reads until nothing is left for now. The descriptor has to be non-blocking, or this call
        // would hold up the UI thread.
        ssize_t n = ::read(r.fd, buf, sizeof buf);
        if (n > 0) {
            // A path, not a document: more than this is no answer of a chooser.
            if (r.out.size() < 65536) r.out.append(buf, size_t(n));
            // Output past the limit is still read and dropped, so the chooser cannot get stuck
            // writing to a full pipe.
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Only "nothing yet" keeps the reading open; end of file and any other error both count as
        // the end.
        return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

void finish(reading& r) {
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    if (r.answered) return;
    // Set before the callback runs, so a second finish() cannot answer twice.
    r.answered = true;
    // Without a line break find_first_of gives npos and the whole output is taken. Empty output
    // leaves an empty path, which is answered as a cancel.
    std::string path = r.out.substr(0, r.out.find_first_of("\r\n"));
    r.answer(!path.empty(), CString(path));
}

} // namespace

chooser_file_dialog::chooser_file_dialog(process_launcher& launcher, finder find)
    : launcher_(launcher), find_(std::move(find)) {}

std::vector<std::string> chooser_file_dialog::zenity_arguments(const std::string& program,
                                                                const file_dialog_request& r) {
    std::vector<std::string> a{program, "--file-selection"};
    // Only zenity's save form takes a name that does not exist.
    if (!r.open)
        a.insert(a.end(), {"--save", "--confirm-overwrite"});
    else if (r.any_name)
        a.push_back("--save");
    // Title and name are joined to their option with "=", so a text that starts with a dash stays
    // a value.
    if (!r.title.IsEmpty()) a.push_back("--title=" + r.title.str());
    if (!r.start.IsEmpty()) a.push_back("--filename=" + r.start.str());
    if (!r.patterns.empty()) {
        // Without a filter name the patterns name themselves: "*.a" and "*.b" give "*.a *.b | *.a
        // *.b".
        std::string name = r.filter_name.IsEmpty() ? joined(r.patterns) : r.filter_name.str();
        a.push_back("--file-filter=" + name + " | " + joined(r.patterns));
        a.push_back("--file-filter=All files | *");
    }
    return a;
}

std::vector<std::string> chooser_file_dialog::kdialog_arguments(const std::string& program,
                                                                 const file_dialog_request& r) {
    std::vector<std::string> a{program};
    if (!r.title.IsEmpty()) a.insert(a.end(), {"--title", r.title.str()});
    a.push_back(r.open && !r.any_name ? "--getopenfilename" : "--getsavefilename");
    // A start name that looks like an option is kept a name.
    std::string start = r.start.IsEmpty() ? "." : r.start.str();
    if (start[0] == '-') start = "./" + start;
    // Pushed even when no start was given, because the filter after it is recognised by its place.
    a.push_back(start);
    // kdialog wants the patterns before the name, the reverse of zenity.
    if (!r.patterns.empty()) a.push_back(joined(r.patterns) + "|" + (r.filter_name.IsEmpty() ? joined(r.patterns) : r.filter_name.str()));
    return a;
}

std::string chooser_file_dialog::find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string all(path);
    // For "/usr/bin:/bin" at goes 0, 9, 14; passing the length of 13 ends the loop.
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(':', at);
        if (end == std::string::npos) end = all.size();
        std::string folder = all.substr(at, end - at);
        at = end + 1;
        if (folder.empty() || folder[0] != '/') continue; // a relative folder depends on where the host runs
        std::string full = folder + "/" + program;
        struct stat st;
        // The regular file test is needed because a folder can pass X_OK too.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return full;
    }
    return {};
}

int64_t chooser_file_dialog::start(const file_dialog_request& request, int& fd) {
    std::vector<std::string> argv;
    if (std::string z = find_("zenity"); !z.empty()) argv = zenity_arguments(z, request);
    else if (std::string k = find_("kdialog"); !k.empty()) argv = kdialog_arguments(k, request);
    if (argv.empty()) {
        message_box("No file dialog: install zenity or kdialog to choose files.", "Corvalune",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    std::string error;
    const int64_t child = launcher_.start_reading(argv, std::string(), fd, error);
    if (!child)
        message_box(CString(("The file dialog could not start: " + error).c_str()), "Corvalune",
                    MB_OK | MB_ICONWARNING);
    return child;
}

void chooser_file_dialog::reap(int64_t child) {
    if (launcher_.has_ended(child)) return;
    process_launcher* launcher = &launcher_;
    // The poller stays until the child has ended or the layer stops.
    add_poller([launcher, child](bool stopping) { return !stopping && !launcher->has_ended(child); });
}

void chooser_file_dialog::browse(const file_dialog_request& request, file_dialog_answer answer) {
    // Only the layer's pump reads a chooser's answer.
    if (!started()) {
        cancelled(answer, "No file dialog without a window open.");
        return;
    }
    int fd = -1;
    const int64_t child = start(request, fd);
    // start() has already shown the message, so only the answer is left to give.
    if (!child) {
        run_from_pump([answer] { answer(false, CString()); });
        return;
    }
    // Shared, so that copies of the poller work on one reading, which lives as long as they do.
    auto r = std::make_shared<reading>(reading{&launcher_, child, fd, {}, std::move(answer)});
    add_poller([r](bool stopping) {
        if (stopping) {
            // The layer stops: nobody is left to answer.
            r->answered = true;
            // With answered already set this only closes the descriptor.
            finish(*r);
            return false;
        }
        if (r->fd >= 0 && read_some(*r)) finish(*r);
        // After the answer, until the chooser is reaped.
        return !(r->fd < 0 && r->launcher->has_ended(r->child));
    });
}

bool chooser_file_dialog::run_to_answer(const file_dialog_request& request, CString& path) {
    int fd = -1;
    const int64_t child = start(request, fd);
    if (!child) return false;
    bool chosen = false;
    // The callback refers to locals of this call, which is sound because finish() runs it before
    // the return. A cancel empties path; a failed start leaves it untouched.
    reading r{&launcher_, child, fd, {}, [&](bool c, const CString& p) {
                  chosen = c;
                  path = p;
              }};
    // Read here, not by the pump's poller: this may run inside a pump.
    while (!read_some(r)) {
        // Pumping keeps the windows alive during the wait, and the sleep keeps the loop from
        // spinning.
        pump();
        sleep_ms(10);
    }
    finish(r);
    // The output can end before the process does.
    reap(child);
    return chosen;
}

} // namespace qv::gui
