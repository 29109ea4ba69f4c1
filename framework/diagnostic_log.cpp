/*
 * Sends each diagnostic line to the sink held in one atomic pointer, which starts at a stderr
 * writer and never becomes null. A capture installs itself over the current sink and puts the
 * former one back when destroyed, so nested captures must end in reverse order.
 */
#include "framework/diagnostic_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace qv {
namespace {
class stderr_log : public log_sink {
public:
    void write(const CString& line) override {
        // Line breaks inside the text would split one entry over several lines, so a copy is
        // flattened.
        CString one_line = line;
        one_line.Replace('\n', ' ');
        one_line.Replace('\r', ' ');
        std::fprintf(stderr, "[log] %s\n", one_line.c_str());
    }
};
stderr_log g_default_log;
std::atomic<log_sink*> g_log_sink{&g_default_log};
} // namespace

void log_line(const CString& line) {
    g_log_sink.load(std::memory_order_acquire)->write(line);
}

log_sink* set_log_sink(log_sink* sink) {
    log_sink* old = g_log_sink.exchange(sink ? sink : &g_default_log, std::memory_order_acq_rel);
    // The default is reported as nullptr, which passed back in selects it again.
    return old == &g_default_log ? nullptr : old;
}

struct scoped_log_capture::impl {
    mutable std::mutex lock;
    std::vector<CString> lines;
};

// impl_ is built before the sink is installed, because write may be called from then on.
scoped_log_capture::scoped_log_capture() : impl_(std::make_unique<impl>()), previous_(set_log_sink(this)) {}

scoped_log_capture::~scoped_log_capture() {
    set_log_sink(previous_);
}

void scoped_log_capture::write(const CString& line) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->lines.push_back(line);
}

std::size_t scoped_log_capture::count() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->lines.size();
}

CString scoped_log_capture::at(std::size_t i) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return i < impl_->lines.size() ? impl_->lines[i] : CString();
}

} // namespace qv
