// qvhost: the project's command-line VST 2 host. The commands live in the
// qv_qvhost library (commands.h).

#include "framework/program_arguments.h"
#include "tools/qvhost/commands.h"

#include <iostream>
#if defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    // The same bytes as on Linux: lines end in "\n" alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
#if !defined(QVHOST_INFO_AND_RENDER_ONLY)
    qvhost::set_validate_program("/proc/self/exe");
#endif
    const qvhost::command_args args = qv::program_arguments(argc, argv);
    return qvhost::run_qvhost(args, std::cout, std::cerr);
}
