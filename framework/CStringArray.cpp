/*
 * Writes the texts behind their count and reads them back in that order.
 */
#include "framework/CStringArray.h"
#include "framework/CArchive.h"

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(items_.size()));
        for (const CString& s : items_) ar << s;
        return;
    }
    // Every text is at least its 1-byte length.
    uint32_t n = ar.ReadCount(1);
    // Filled aside and swapped in last, so a throwing read leaves items_ unchanged.
    std::vector<CString> read;
    read.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        CString s;
        ar >> s;
        read.push_back(s);
    }
    items_.swap(read);
}
