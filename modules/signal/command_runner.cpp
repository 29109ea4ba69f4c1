/*
 * Passes commands from posting threads to one worker through a ring of numbered slots, and wakes
 * the worker with a semaphore. The worker drains the ring, starts each command through the
 * launcher and keeps the child's handle until the launcher says it has ended. Posting threads
 * touch just the ring, the flags and the semaphore; children, tail and poll interval belong to the
 * worker and need no lock. Messages are shown from the worker too, so a posting thread never waits
 * for one.
 */
#include "modules/signal/command_runner.h"

#include "engine/patch_origin.h"
#include "framework/command_line.h"
#include "framework/message_box.h"
#include "framework/process_launcher.h"

#include <algorithm>
#include <chrono>

namespace {
// Upper limit of the wait between two checks for ended children; the wait doubles from 5 through
// 10, 20, 40 and 80 ms up to this.
constexpr int max_poll_ms = 100;
}

command_runner::command_runner(qv::process_launcher& launcher, const CString& working_folder,
                               patch_origin* origin)
    : launcher_(launcher), folder_(working_folder.str()), origin_(origin) {
    // A slot whose sequence equals the position is free for that position. This numbering must be
    // complete before the worker starts below.
    for (int i = 0; i < ring_slots; ++i)
        ring_[i].sequence.store(static_cast<uint64_t>(i), std::memory_order_relaxed);
    children_.reserve(max_children);
    worker_ = std::thread([this] { run(); });
}

command_runner::~command_runner() {
    // The flag is set before the wake-up, so the worker that takes the wake-up sees it. It tests
    // the flag after draining the ring, which is why commands already posted are still handled.
    stop_.store(true, std::memory_order_release);
    signal();
    worker_.join();
}

// A bounded queue of sequenced slots: producers claim a slot by advancing the
// head, fill it, then publish it through its sequence number.
bool command_runner::post(const CString& command) {
    uint64_t pos = head_.load(std::memory_order_relaxed);
    slot* s = nullptr;
    for (;;) {
        s = &ring_[pos % ring_slots];
        uint64_t seq = s->sequence.load(std::memory_order_acquire);
        // Zero means free, negative means still occupied from the previous lap, positive means
        // another producer has taken the position. For example, position 8 maps to slot 0; if that
        // still holds sequence 1 from position 0, the difference is -7 and the ring is full.
        auto diff = static_cast<int64_t>(seq - pos);
        if (diff == 0) {
            if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
        } else if (diff < 0) {
            // The drop is only marked here; the woken worker shows the message.
            ring_overflowed_.store(true, std::memory_order_release);
            signal();
            return false;
        } else {
            pos = head_.load(std::memory_order_relaxed);
        }
    }
    s->command = command; // the slot was emptied by the worker: nothing is freed here
    // Publishes the command: the release pairs with the worker's acquire load, so the worker never
    // sees the new number with the old text.
    s->sequence.store(pos + 1, std::memory_order_release);
    signal();
    return true;
}

// At most one wake-up is outstanding; the worker clears the mark only after
// taking that wake-up.
void command_runner::signal() {
    if (!wake_pending_.exchange(true, std::memory_order_acq_rel)) wake_.release();
}

void command_runner::run() {
    for (;;) {
        bool woken = true;
        if (children_.empty()) {
            wake_.acquire();
        } else if (!wake_.try_acquire_for(std::chrono::milliseconds(poll_ms_))) {
            woken = false;
            poll_ms_ = std::min(poll_ms_ * 2, max_poll_ms);
        }
        // Cleared before the ring is drained: a post arriving after this point releases a new
        // wake-up, and an earlier one is found by the drain. After a timeout the mark stays,
        // because no wake-up was taken.
        if (woken) wake_pending_.exchange(false, std::memory_order_acq_rel);

        for (;;) {
            slot& s = ring_[tail_ % ring_slots];
            if (s.sequence.load(std::memory_order_acquire) != tail_ + 1) break;
            CString command = std::move(s.command);
            // Frees the slot for the next lap: position 0 leaves sequence 8, which is what a
            // producer at position 8 expects. The command must be moved out first.
            s.sequence.store(tail_ + ring_slots, std::memory_order_release);
            ++tail_;
            handle(command);
            handled_.fetch_add(1, std::memory_order_acq_rel);
        }
        if (ring_overflowed_.exchange(false, std::memory_order_acq_rel))
            report_once(reported_drop_, "OS Command: too many commands at once; further starts are dropped.");
        reap();
        if (stop_.load(std::memory_order_acquire)) break;
    }
}

void command_runner::handle(const CString& command) {
    if (command.view().find('\0') != std::string_view::npos) {
        report_once(reported_nul_, "OS Command: the command holds a NUL byte and is not run.");
        return;
    }
    std::vector<std::string> argv = qv::split_command_line(command.view());
    if (argv.empty()) return;
    // Ended children are still counted until reaped, so they are cleared out before a start is
    // refused.
    if (children_.size() >= static_cast<std::size_t>(max_children)) reap();
    if (children_.size() >= static_cast<std::size_t>(max_children)) {
        report_once(reported_drop_,
                    CString::Formatted("OS Command: %d commands are still running; further starts "
                                       "are dropped.",
                                       max_children));
        return;
    }
    // Logged before the start is tried, so a command that then fails to start has been logged as
    // well.
    log_start(command);
    std::string error;
    int64_t child = launcher_.start(argv, folder_, error);
    if (child == 0) {
        report_once(reported_start_failure_, CString::Formatted("OS Command: could not start \"%s\": %s",
                                                                argv[0].c_str(), error.c_str()));
        return;
    }
    children_.push_back(child);
    in_flight_.store(static_cast<int>(children_.size()), std::memory_order_release);
    // A new child brings back the short interval, so a quick command is noticed soon after it
    // ends.
    poll_ms_ = 5;
}

void command_runner::reap() {
    auto ended = [this](int64_t child) { return launcher_.has_ended(child); };
    children_.erase(std::remove_if(children_.begin(), children_.end(), ended), children_.end());
    in_flight_.store(static_cast<int>(children_.size()), std::memory_order_release);
}

void command_runner::log_start(const CString& command) {
    const bool first = origin_ ? origin_->first_run_of(command) : logged_.insert(command.str()).second;
    if (first)
        qv::message_box(CString::Formatted("OS Command: starting \"%s\" in %s", command.c_str(), folder_.c_str()),
                        "OS Command", qv::MB_OK | qv::MB_ICONINFORMATION);
}

// The exchange lets just the first caller through for each flag. A full ring and too many children
// share one flag, so whichever comes first is the one reported.
void command_runner::report_once(std::atomic<bool>& done, const CString& text) {
    if (!done.exchange(true, std::memory_order_acq_rel))
        qv::message_box(text, "OS Command", qv::MB_OK | qv::MB_ICONWARNING);
}
