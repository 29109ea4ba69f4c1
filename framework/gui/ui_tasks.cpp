/*
 * Runs queued calls and pollers on one hidden window, made at first use. A posted message drains
 * the calls, a timer runs the pollers, and destroying the window ends both. Each handler swaps its
 * list out before running it, so the work may queue more without disturbing the loop.
 */
#include "framework/gui/ui_tasks.h"

#include "framework/gui/CWnd.h"
#include "framework/gui/window_manager.h"

#include <deque>
#include <memory>
#include <vector>

namespace qv::gui {
namespace {

constexpr UINT run_calls = WM_APP + 0x31;
constexpr UINT_PTR poll_timer = 1;
constexpr UINT poll_ms = 50;

// A hidden window whose messages and timer drive the work.
class task_window : public CWnd {
public:
    std::deque<std::function<void()>> calls;
    std::vector<std::function<bool(bool)>> pollers;

    bool ensure() {
        if (GetSafeHwnd()) return true;
        return CreateEx(WS_EX_TOOLWINDOW, "", "", WS_POPUP, CRect(0, 0, 1, 1), static_cast<CWnd*>(nullptr), 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
        if (message == run_calls) {
            // Only what was queued before: a call that queues again waits a pump.
            std::deque<std::function<void()>> now;
            now.swap(calls);
            for (auto& c : now) c();
            return 0;
        }
        return CWnd::WindowProc(message, w, l);
    }
    void OnTimer(UINT_PTR id) override {
        if (id != poll_timer) return;
        std::vector<std::function<bool(bool)>> now;
        now.swap(pollers);
        std::vector<std::function<bool(bool)>> again;
        for (auto& p : now)
            if (p(false)) again.push_back(std::move(p));
        for (auto& p : pollers) again.push_back(std::move(p)); // added meanwhile
        // Pollers that want more come first, then those added during this round, which get their
        // first turn at the next tick.
        pollers.swap(again);
        if (pollers.empty()) KillTimer(poll_timer);
    }
    void OnDestroy() override {
        // A leftover call would also keep the size test in run_from_pump from posting for the next
        // one.
        calls.clear();
        std::vector<std::function<bool(bool)>> left;
        left.swap(pollers);
        for (auto& p : left) p(true);
    }
};

task_window& tasks() {
    static task_window w;
    return w;
}

} // namespace

void run_from_pump(std::function<void()> call) {
    task_window& t = tasks();
    if (!started() || !t.ensure()) {
        call();
        return;
    }
    t.calls.push_back(std::move(call));
    // One message serves the whole batch: later calls join the queue it will drain. The drain
    // empties the queue first, so a call queued from within posts anew.
    if (t.calls.size() == 1) t.PostMessage(run_calls);
}

void add_poller(std::function<bool(bool)> poller) {
    task_window& t = tasks();
    if (!started() || !t.ensure()) {
        poller(true);
        return;
    }
    t.pollers.push_back(std::move(poller));
    // Needed at each add, since OnTimer kills the timer once the list is empty.
    t.SetTimer(poll_timer, poll_ms);
}

} // namespace qv::gui
