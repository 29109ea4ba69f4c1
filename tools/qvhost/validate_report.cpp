/*
 * Sends the messages of a check down a file descriptor, one line each. Warnings and failures are
 * counted before they are written, so the counts stay exact once the shown ones run out, and the
 * destructor can sum up the rest.
 */
#include "tools/qvhost/validate_report.h"

#include <cerrno>
#include <unistd.h>

namespace qvhost {

check_report::~check_report() {
    // With 11 failures the first 8 were written as they came, and this line reports 3 more.
    if (failures_ > shown_per_kind)
        line('f', "... and " + std::to_string(failures_ - shown_per_kind) + " more failures");
    if (warnings_ > shown_per_kind)
        line('w', "... and " + std::to_string(warnings_ - shown_per_kind) + " more warnings");
}

void check_report::progress() {
    static const char dot[] = ".\n";
    while (write(fd_, dot, 2) < 0 && errno == EINTR) {
    }
}

void check_report::stage(const std::string& text) {
    line('s', text);
}

void check_report::note(const std::string& text) {
    line('n', text);
}

void check_report::warn(const std::string& text) {
    if (++warnings_ <= shown_per_kind) line('w', text);
}

void check_report::fail(const std::string& text) {
    if (++failures_ <= shown_per_kind) line('f', text);
}

void check_report::line(char kind, const std::string& text) {
    std::string s(1, kind);
    s += ' ';
    // A newline in the text would split one message into two lines.
    for (char c : text) s += c == '\n' ? ' ' : c;
    s += '\n';
    const char* p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace qvhost
