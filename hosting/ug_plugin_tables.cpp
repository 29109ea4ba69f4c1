// Shared float tables for library modules (host opcode 20). A module keeps
// the data pointer it is given, so the table's name carries what its size
// and contents depend on, the sample rate and the entry count: a table it
// holds is never resized or refilled under it.
#include "hosting/ug_plugin.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "hosting/Module_Info_Plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr intptr_t upt_max_entries = intptr_t{1} << 22;
constexpr double upt_max_rate = 1e7;

} // namespace

intptr_t ug_plugin::share_table(float** where, intptr_t count, const char* name, float rate) {
    if (!where) return 1;
    *where = nullptr;
    if (!name || count < 1 || count > upt_max_entries || !(rate >= 0 && rate <= upt_max_rate)) return 1;
    QvAudioMaster* e = get_engine();
    if (!e) return 1;
    // Integers only: the name reads the same in every locale.
    char key[Module_Info_Plugin::max_text_bytes + 64];
    std::snprintf(key, sizeof key, "%.*s [%lld mHz, %lld]",
                  static_cast<int>(::strnlen(name, Module_Info_Plugin::max_text_bytes)), name,
                  static_cast<long long>(std::llround(static_cast<double>(rate) * 1000.0)),
                  static_cast<long long>(count));
    if (e->IsInBlock()) {
        // The audio thread makes nothing.
        ULookup* t = e->FindLookupTable(key);
        if (!t || !t->filled) {
            ++missing_tables_;
            return 1;
        }
        *where = t->data;
        return 1;
    }
    ULookup* t = nullptr;
    get_shared_lookup(CString(key), t, 0);
    if (!t) return 1;
    if (t->filled) {
        *where = t->data;
        return 1;
    }
    try {
        t->SetSize(static_cast<int32_t>(count));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // Marked now: the asker fills it before anyone else can ask.
    t->filled = true;
    *where = t->data;
    return 0;
}
