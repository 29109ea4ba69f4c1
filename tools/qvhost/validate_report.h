#pragma once
// What one validator check tells the process that runs it: a line per
// message on a pipe. The first character says what the line is:
//   '.'  progress (the check is alive)
//   's'  the stage it has reached (named when it hangs there)
//   'n'  a note, 'w' a warning, 'f' a failure
// Writing is a plain write(2): no allocation and no lock, so progress may
// be reported between audio calls. Failures and warnings past the first
// few are counted and summed up in one line at the end.

#include <string>

namespace qvhost {

class check_report {
public:
    explicit check_report(int fd) : fd_(fd) {}
    ~check_report(); // writes the "and N more" lines

    void progress();
    void stage(const std::string& text);
    void note(const std::string& text);
    void warn(const std::string& text);
    void fail(const std::string& text);
    int failures() const { return failures_; }
    int warnings() const { return warnings_; }

    static constexpr int shown_per_kind = 8;

private:
    void line(char kind, const std::string& text);
    int fd_;
    int failures_ = 0, warnings_ = 0;
};

} // namespace qvhost
