#pragma once
// An array of texts, stored as a count followed by the texts.

#include "framework/CString.h"

#include <vector>

class CArchive;

class CStringArray {
public:
    int GetSize() const noexcept { return static_cast<int>(items_.size()); }
    int GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    // Out-of-range indices throw std::out_of_range.
    const CString& GetAt(int i) const { return items_.at(static_cast<size_t>(i)); }
    void SetAt(int i, const CString& s) { items_.at(static_cast<size_t>(i)) = s; }
    const CString& operator[](int i) const { return GetAt(i); }
    int Add(const CString& s) {
        items_.push_back(s);
        return GetSize() - 1;
    }
    void SetSize(int n) { items_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
    void RemoveAll() noexcept { items_.clear(); }

    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }

    // Storing writes the count and the texts; loading replaces the contents.
    void Serialize(CArchive& ar);

private:
    std::vector<CString> items_;
};
