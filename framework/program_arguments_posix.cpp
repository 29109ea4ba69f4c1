/*
 * Copies argv without its first entry; an argc of 0 gives none.
 */
#include "framework/program_arguments.h"

namespace qv {

std::vector<std::string> program_arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace qv
