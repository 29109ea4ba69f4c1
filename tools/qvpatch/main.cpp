// qvpatch: the patch tool. Its commands live in the qv_qvpatch library
// (qvpatch_command.h); the patch file is written under a temporary name and
// renamed, so a failed run leaves no half-written patch behind.
#include "framework/program_arguments.h"
#include "shell/module_binders.h"
#include "tools/qvpatch/qvpatch_command.h"

#include <iostream>

int main(int argc, char** argv) {
    install_module_binders();
    return qv::patch::run_qvpatch(qv::program_arguments(argc, argv), std::cout, std::cerr);
}
