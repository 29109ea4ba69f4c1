/*
 * Moves and edits through one iterator position, where the list's end() or a cleared on_ means
 * done.
 */
#include "document/it_visual_ob.h"

#include <algorithm>

CVisualOb* it_visual_ob_list::RemoveCurrent() {
    if (at_ == list_.end()) return nullptr;
    CVisualOb* item = *at_;
    // Already on the next child, so a loop that removes must not also call Next.
    at_ = list_.erase(at_);
    return item;
}

bool it_visual_ob_list::Find(CVisualOb* item) {
    at_ = std::find(list_.begin(), list_.end(), item);
    return at_ != list_.end();
}

void it_visual_ob_list::InsertBefore(CVisualOb* item) {
    // Inserting at end() would append, hence the explicit push to the head.
    if (at_ == list_.end()) list_.push_front(item);
    else list_.insert(at_, item);
}

void it_visual_ob_list::InsertAfter(CVisualOb* item) {
    if (at_ == list_.end()) list_.push_back(item);
    else list_.insert(std::next(at_), item);
}

void it_visual_ob_list::Last() { at_ = list_.empty() ? list_.end() : std::prev(list_.end()); }

void it_visual_ob_list::Prev() {
    if (at_ == list_.end()) return;
    // Stepping back from the first child ends the walk.
    at_ = at_ == list_.begin() ? list_.end() : std::prev(at_);
}

CVisualOb* it_visual_ob_single::RemoveCurrent() {
    if (IsDone()) return nullptr;
    CVisualOb* item = slot_;
    slot_ = nullptr;
    on_ = false;
    return item;
}
