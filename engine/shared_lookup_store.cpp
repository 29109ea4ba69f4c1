/*
 * Finds named tables by linear search and creates them on first request; the two typed getters
 * share one template, while FindLookupTable only reads.
 */
#include "engine/shared_lookup_store.h"

#include <cstring>

template <class T>
T* shared_lookup_store::find_or_make(std::vector<entry<T>>& list, const CString& name, int32_t key) {
    for (entry<T>& e : list) {
        if (!(e.name == name)) continue;
        if (e.key != key) {
            e.table->filled = false;
            e.key = key;
        }
        return e.table.get();
    }
    // Growing the vector may move the entries, but each table sits behind its own unique_ptr, so
    // pointers returned earlier stay valid.
    list.push_back({name, std::make_unique<T>(), key});
    return list.back().table.get();
}

ULookup* shared_lookup_store::GetLookupTable(const CString& name, int32_t key) {
    return find_or_make(floats_, name, key);
}

ULookup_Integer* shared_lookup_store::GetLookupTableInteger(const CString& name, int32_t key) {
    return find_or_make(integers_, name, key);
}

ULookup* shared_lookup_store::FindLookupTable(const char* name) const {
    for (const entry<ULookup>& e : floats_)
        if (std::strcmp(e.name.c_str(), name) == 0) return e.table.get();
    return nullptr;
}
