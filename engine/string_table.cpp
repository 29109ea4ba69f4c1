#include "engine/string_table.h"

namespace {
struct entry {
    int id;
    const char* text;
};
// Module display names and group names referred to by the module-type table.
constexpr entry table[] = {
    {494, "VST Input"},  {495, "VST Output"}, {32819, "Oscillator"},
    {32820, "Waveform"}, {32821, "ADSR"},     {32822, "Phase Dist Osc"},
};
} // namespace

CString load_resource_string(int id) {
    for (const entry& e : table)
        if (e.id == id) return CString(e.text).Left(99);
    return {};
}
