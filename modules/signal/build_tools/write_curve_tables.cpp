// qv_write_curve_tables OUT.cpp: evaluates the curve tables that depend on
// nothing but their index and writes them as the source of the arrays of
// compiled_curves.h, every value as an exact hexadecimal number. Runs at
// build time.

#include "engine/LookupTable.h"
#include "modules/signal/curve_formulas.h"

#include <cstdio>
#include <string>

namespace {

using curve_formulas::level_table;
using curve_formulas::table_size;

// Passes each entry through a ULookup and prints what the table then holds, not the formula's
// double, so the constants equal what a table filled at run time would contain.
void write_level_table(std::FILE* out, const char* name, level_table which) {
    // Stored as the shared tables store them.
    ULookup t;
    // The table needs its size before SetValue can store entries 0 to 513.
    t.SetSize(table_size);
    for (int i = 0; i < table_size; ++i) t.SetValue(i, static_cast<float>(curve_formulas::level_entry(which, i)));
    std::fprintf(out, "const float %s[table_size] = {", name);
    // Widening a float to double is exact and %a prints every bit; the f suffix makes the literal
    // a float again. A new line starts after every six values.
    for (int i = 0; i < table_size; ++i)
        std::fprintf(out, "%s%af,", i % 6 == 0 ? "\n    " : " ", static_cast<double>(t.data[i]));
    std::fprintf(out, "};\n\n");
}

// Prints the doubles straight from the formula, without the float table in between, so the sample
// rate can later be applied at full precision.
void write_list(std::FILE* out, const char* name, double (*value)(int)) {
    std::fprintf(out, "const double %s[table_size] = {", name);
    for (int i = 0; i < table_size; ++i) std::fprintf(out, "%s%a,", i % 4 == 0 ? "\n    " : " ", value(i));
    std::fprintf(out, "};\n\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_write_curve_tables OUT.cpp\n");
        return 2;
    }
    const std::string path = argv[1];
    // All output goes to a side file first, so an interrupted run leaves no half-written source
    // under the final name.
    const std::string partial = path + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) {
        std::perror(partial.c_str());
        return 1;
    }
    // The generated source has to include the header: its extern declarations give these const
    // arrays external linkage, which a const at namespace scope lacks by default.
    std::fprintf(out, "// Written by qv_write_curve_tables at build time.\n"
                      "#include \"modules/signal/compiled_curves.h\"\n\nnamespace compiled_curves {\n\n");
    write_level_table(out, "exponential", level_table::exponential);
    write_level_table(out, "decibel", level_table::decibel);
    write_level_table(out, "decibel_old", level_table::decibel_old);
    write_level_table(out, "equal_power", level_table::equal_power);
    write_level_table(out, "sin_equal_power", level_table::sin_equal_power);
    write_list(out, "sv_cutoff_hz", curve_formulas::sv_cutoff_hz);
    write_list(out, "pitch_lookup_hz", curve_formulas::pitch_lookup_hz);
    std::fprintf(out, "} // namespace compiled_curves\n");
    // Closing flushes what is still buffered. If that fails, the rename is skipped and the final
    // name is not touched.
    if (std::fclose(out) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
