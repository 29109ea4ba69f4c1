// qv_write_wavetables OUT.cpp: computes the oscillators' wavetable sets and
// writes them as the source of the arrays of wavetable_data.h, every sample
// as an exact hexadecimal float. Runs at build time.

#include "modules/signal/wavetable_builder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One set to generate: name becomes the prefix of every array written for it and the name of the
// finished set, while kind and window go to compute_wavetable_set unchanged.
struct set_to_write {
    const char* name;
    int kind;
    bool window;
};

// Writes the set's arrays; answers how many tables it holds.
size_t write_set(std::FILE* out, const set_to_write& s) {
    const std::vector<wavetable_contents> set = compute_wavetable_set(s.kind, s.window);
    // Each table's samples become an array of their own, numbered from 0, such as saw_0 and saw_1.
    // They are written first because the rows of the _tables array below refer to them by name.
    for (size_t i = 0; i < set.size(); ++i) {
        std::fprintf(out, "const float %s_%zu[%d] = {", s.name, i, wavetable_size);
        for (size_t j = 0; j < set[i].samples.size(); ++j)
            std::fprintf(out, "%s%af,", j % 6 == 0 ? "\n    " : " ", static_cast<double>(set[i].samples[j]));
        std::fprintf(out, "};\n");
    }
    std::fprintf(out, "const compiled_wavetable %s_tables[] = {\n", s.name);
    // A row holds the sample array, then lower, upper and switch_down. This order must match the
    // members of compiled_wavetable, since the rows are plain aggregate initialisers.
    for (size_t i = 0; i < set.size(); ++i)
        std::fprintf(out, "    {%s_%zu, %uu, %uu, %uu},\n", s.name, i, set[i].lower, set[i].upper,
                     set[i].switch_down);
    std::fprintf(out, "};\n\n");
    return set.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_write_wavetables OUT.cpp\n");
        return 2;
    }
    // The saw appears twice, with and without the window, so the two need different names to keep
    // their arrays apart.
    const set_to_write sets[] = {
        {"sine", wavetable_sine, true},     {"saw_smooth", wavetable_saw, true},
        {"saw", wavetable_saw, false},      {"triangle", wavetable_triangle, false},
        {"cosine", wavetable_cosine, true},
    };
    const std::string path = argv[1];
    const std::string partial = path + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) {
        std::perror(partial.c_str());
        return 1;
    }
    std::fprintf(out, "// Written by qv_write_wavetables at build time.\n"
                      "#include \"modules/signal/wavetable_data.h\"\n\nnamespace {\n\n");
    // Filled in the order of sets, so counts[i] belongs to sets[i] in the loop that writes the set
    // objects.
    std::vector<size_t> counts;
    for (const set_to_write& s : sets) counts.push_back(write_set(out, s));
    // The sample and row arrays stay private to the generated source in its unnamed namespace; the
    // set objects come after them and point at them.
    std::fprintf(out, "} // namespace\n\nnamespace compiled_wavetables {\n");
    for (size_t i = 0; i < counts.size(); ++i)
        std::fprintf(out, "const compiled_wavetable_set %s{%s_tables, %zu};\n", sets[i].name, sets[i].name,
                     counts[i]);
    std::fprintf(out, "} // namespace compiled_wavetables\n");
    // The rename runs after a successful close, so the final name never receives a file whose last
    // flush failed.
    if (std::fclose(out) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
