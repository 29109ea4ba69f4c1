/*
 * Keeps plain object pointers in a std::list and fills it from an archive by a stored count.
 */
#include "framework/CObList.h"
#include "framework/CArchive.h"

#include <algorithm>

// The list must not be empty, since front() is undefined then.
CObject* CObList::RemoveHead() {
    CObject* ob = items_.front();
    items_.pop_front();
    return ob;
}

CObject* CObList::RemoveTail() {
    CObject* ob = items_.back();
    items_.pop_back();
    return ob;
}

bool CObList::Remove(CObject* ob) {
    auto it = std::find(items_.begin(), items_.end(), ob);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

bool CObList::Contains(const CObject* ob) const noexcept {
    return std::find(items_.begin(), items_.end(), ob) != items_.end();
}

// Every element is at least a 2-byte tag.
void CObList::Serialize(CArchive& ar) {
    uint32_t n = ar.ReadCount(2);
    for (uint32_t i = 0; i < n; ++i) items_.push_back(ar.ReadReference(nullptr));
}

void CObList::LoadOwned(CArchive& ar, const CRuntimeClass* expected) {
    uint32_t n = ar.ReadCount(2);
    // Appended as soon as it is read, so when a later read throws, the earlier elements stay
    // listed.
    for (uint32_t i = 0; i < n; ++i) items_.push_back(ar.ReadObject(expected));
}
