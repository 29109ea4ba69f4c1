// qvhost: the project's command-line VST 2 host. The commands live in the
// qv_qvhost library (commands.h).

#include "tools/qvhost/commands.h"

#include <iostream>

int main(int argc, char** argv) {
    qvhost::set_validate_program("/proc/self/exe");
    qvhost::command_args args(argv + 1, argv + argc);
    return qvhost::run_qvhost(args, std::cout, std::cerr);
}
