/*
 * Calls listeners in list order while they come and go: Notify walks the live list with a cursor
 * that RemoveListener corrects, NotifySafe walks a copy, and NotifyUntilDetached empties the list
 * from the front.
 */
#include "engine/Notifier.h"

#include <algorithm>

Notifier::~Notifier() = default;

void Notifier::AddListener(Notifiable* l) {
    listeners_.push_back(l);
}

void Notifier::RemoveListener(Notifiable* l) {
    auto it = std::find(listeners_.begin(), listeners_.end(), l);
    if (it == listeners_.end()) return;
    size_t k = static_cast<size_t>(it - listeners_.begin());
    listeners_.erase(it);
    // Nested walks each have a cursor to correct. With A, B, C and next at 2, removing A (k = 0)
    // moves next to 1, still C; removing C (k = 2) changes nothing.
    for (walk* w = walks_; w; w = w->outer)
        if (k < w->next) --w->next;
}

bool Notifier::HasListener(Notifiable* l) const {
    return std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end();
}

int Notifier::count_of(Notifiable* l) const {
    return static_cast<int>(std::count(listeners_.begin(), listeners_.end(), l));
}

void Notifier::Notify(int code, intptr_t datum) {
    walk w{0, walks_};
    walks_ = &w;
    while (w.next < listeners_.size()) {
        Notifiable* l = listeners_[w.next];
        // A listener appended during the last listener's call is not reached.
        bool was_last = w.next + 1 >= listeners_.size();
        ++w.next;
        l->OnNotify(this, code, datum);
        if (was_last) break;
    }
    walks_ = w.outer;
}

void Notifier::NotifySafe(int code, intptr_t datum) {
    std::vector<Notifiable*> snapshot = listeners_;
    for (Notifiable* l : snapshot)
        if (HasListener(l)) l->OnNotify(this, code, datum);
}

void Notifier::NotifyUntilDetached(int code) {
    while (!listeners_.empty()) {
        Notifiable* l = listeners_.front();
        // Counted because l may be listed twice: going from 2 entries to 1 counts as detaching.
        int before = count_of(l);
        l->OnNotify(this, code, 0);
        if (count_of(l) >= before) RemoveListener(l);
    }
}

Notifier2::~Notifier2() {
    NotifyUntilDetached(NOTIFY_DESTROYED);
}
