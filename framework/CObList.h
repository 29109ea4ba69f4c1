#pragma once
// A list of object pointers. The list never owns its elements: whoever
// fills it decides who deletes them.

#include "framework/CObject.h"

#include <cstddef>
#include <list>

class CArchive;

class CObList {
public:
    using container = std::list<CObject*>;
    using iterator = container::iterator;
    using const_iterator = container::const_iterator;

    int GetCount() const noexcept { return static_cast<int>(items_.size()); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    CObject* GetHead() const { return items_.front(); }
    CObject* GetTail() const { return items_.back(); }
    void AddHead(CObject* ob) { items_.push_front(ob); }
    void AddTail(CObject* ob) { items_.push_back(ob); }
    CObject* RemoveHead();
    CObject* RemoveTail();
    // Removes the first occurrence; false when the object is not listed.
    bool Remove(CObject* ob);
    void RemoveAll() noexcept { items_.clear(); }
    bool Contains(const CObject* ob) const noexcept;

    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }

    // Loading: a count, then that many object references, appended. Each
    // element is read as a reference (not owned) of any class.
    void Serialize(CArchive& ar);
    // Loading: as Serialize, but the list's filler owns the elements (an
    // owning read each); every element must be of class expected (or
    // derived), when given.
    void LoadOwned(CArchive& ar, const CRuntimeClass* expected = nullptr);

private:
    container items_;
};
