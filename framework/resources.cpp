#include "framework/resources.h"

#include <cstring>

namespace qv {
namespace {
struct entry {
    const char* type;
    int id;
    const unsigned char* data;
    size_t size;
};
// Fixed table filled by static registrations before any code asks; a plug-in
// carries one or two resources.
constexpr int max_entries = 16;
struct table {
    entry entries[max_entries];
    int count = 0;
};
table& the_table() {
    static table t;
    return t;
}
} // namespace

resource_registration::resource_registration(const char* type, int id, const unsigned char* data,
                                             size_t size) {
    table& t = the_table();
    if (t.count < max_entries) t.entries[t.count++] = {type, id, data, size};
}

resource_view find_resource(const char* type, int id) {
    table& t = the_table();
    for (int i = 0; i < t.count; ++i)
        if (t.entries[i].id == id && std::strcmp(t.entries[i].type, type) == 0)
            return {t.entries[i].data, t.entries[i].size};
    return {};
}

} // namespace qv
