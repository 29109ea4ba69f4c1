/*
 * Routes each box through one atomic sink pointer, which starts at the stderr sink and can be
 * exchanged at run time. Both sinks here answer with default_button(), so a caller gets a button
 * at once. The capturing sink also keeps its boxes in a list that its own lock guards.
 */
#include "framework/message_box.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace qv {
namespace {
class stderr_sink : public message_sink {
public:
    int show(const CString& text, const CString& caption, unsigned flags) override {
        // Line breaks in the text become spaces, so that it stays on one output line.
        CString one_line = text;
        one_line.Replace('\n', ' ');
        one_line.Replace('\r', ' ');
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), one_line.c_str());
        return default_button(flags);
    }
};
stderr_sink g_default;
std::atomic<message_sink*> g_sink{&g_default};
} // namespace

int default_button(unsigned flags) {
    // The row is the box type and the column the default button. Types with fewer than three
    // buttons repeat their last one.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    unsigned type = flags & MB_TYPEMASK;
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: type 4 and column 1, which answers IDNO.
    unsigned def = (flags & MB_DEFMASK) >> 8;
    // Values outside the table fall back to the first row or column, so the index stays in range
    // for any flags.
    if (type > 5) type = 0;
    if (def > 2) def = 0;
    return buttons[type][def];
}

int message_box(const CString& text, const CString& caption, unsigned flags) {
    // No lock is held during show(), so a sink must outlive the calls already running in it, even
    // after it was replaced.
    return g_sink.load(std::memory_order_acquire)->show(text, caption, flags);
}

message_sink* set_message_sink(message_sink* sink) {
    // Null becomes the default sink, so g_sink is never null and message_box() need not test it.
    message_sink* old = g_sink.exchange(sink ? sink : &g_default, std::memory_order_acq_rel);
    // The default is reported as null, which restores it when passed back in.
    return old == &g_default ? nullptr : old;
}

struct capturing_sink::impl {
    mutable std::mutex lock;
    std::vector<box> boxes;
};

std::shared_ptr<capturing_sink::impl> capturing_sink::make() {
    return std::make_shared<impl>();
}

int capturing_sink::show(const CString& text, const CString& caption, unsigned flags) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->boxes.push_back({text, caption, flags});
    return default_button(flags);
}

std::size_t capturing_sink::count() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->boxes.size();
}

// A copy is returned, so it stays valid after clear(). An index past the end gives an empty box.
capturing_sink::box capturing_sink::at(std::size_t i) const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return i < impl_->boxes.size() ? impl_->boxes[i] : box{};
}

CString capturing_sink::last_text() const {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->boxes.empty() ? CString() : impl_->boxes.back().text;
}

void capturing_sink::clear() {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->boxes.clear();
}

} // namespace qv
