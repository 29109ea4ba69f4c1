// Formula and curve texts come from patches: every line of the input is a
// formula for one evaluator (so variables carry over), and the whole input is
// also read as a point list and as a command line.
#include "framework/CString.h"
#include "framework/command_line.h"
#include "modules/signal/Evaluator.h"
#include "modules/signal/wave_shape_curve.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Evaluator ev;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        double v = 0;
        bool assigned = false;
        int code = ev.Evaluate(line.c_str(), v, assigned);
        if (code < 0 || code > 9) std::abort();
        start = end + 1;
    }

    CString shape(text.c_str());
    float table[wave_shape_table_size];
    build_points_curve(table, shape);
    for (float f : table)
        if (!std::isfinite(f)) std::abort();
    if (size < 256) {
        build_formula_curve(table, ev, shape);
        for (float f : table)
            if (!std::isfinite(f)) std::abort();
    }
    qv::split_command_line(text);
    return 0;
}
