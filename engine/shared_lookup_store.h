#pragma once
// The named lookup tables of one plug-in instance. The application object
// owns one (and answers engine_application::GetLookupTable from it); an
// engine without an application keeps its own. Instances never see each
// other's tables, so one instance running at another sample rate never
// refills a table that another instance is reading.
//
// A name asked for the first time gets an empty, unfilled table, remembered
// with the key; a later request with another key clears the filled mark and
// stores the new key, so the asker refills the same table once for that key.
// Names compare byte-wise, case-sensitive. Float and integer tables are kept
// apart: one name asked for in both kinds names two tables.
//
// Thread: the one that opens modules (the engine's build thread). Tables live
// as long as the store.

#include "engine/LookupTable.h"
#include "framework/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class shared_lookup_store {
public:
    shared_lookup_store() = default;
    shared_lookup_store(const shared_lookup_store&) = delete;
    shared_lookup_store& operator=(const shared_lookup_store&) = delete;

    ULookup* GetLookupTable(const CString& name, int32_t key);
    ULookup_Integer* GetLookupTableInteger(const CString& name, int32_t key);
    // The float table of that name when it exists, else none; makes nothing
    // and allocates nothing, so the audio thread may ask.
    ULookup* FindLookupTable(const char* name) const;

    int table_count() const { return static_cast<int>(floats_.size() + integers_.size()); }

private:
    template <class T> struct entry {
        CString name;
        std::unique_ptr<T> table;
        int32_t key;
    };
    template <class T> static T* find_or_make(std::vector<entry<T>>& list, const CString& name, int32_t key);

    std::vector<entry<ULookup>> floats_;
    std::vector<entry<ULookup_Integer>> integers_;
};
