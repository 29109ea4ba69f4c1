// Enum-list texts come from patch files: any text must parse, every answer
// of enum_normalised_to_value must be a value of the list, and ranges must
// be answered without walking them.
#include "engine/it_enum_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    float x;
    std::memcpy(&x, data, 4);
    int value = static_cast<int8_t>(data[4]);
    CString list(reinterpret_cast<const char*>(data + 5), static_cast<int>(size - 5));
    list = CString(list.c_str()); // texts end at a zero byte

    it_enum_list it(list);
    it.First();
    const bool any = !it.IsDone();
    int got = enum_normalised_to_value(list, x);
    if (any ? !enum_list_has_value(list, got) : got != 0) std::abort();
    (void)enum_value_to_text(list, value);
    (void)enum_value_to_normalised(list, value);
    (void)enum_list_valid_value(list, value);
    (void)enum_list_last_value(list);
    (void)enum_lists_same_values(list, "a,b,c");
    (void)enum_lists_same_values(list, list);
    return 0;
}
