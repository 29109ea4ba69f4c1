// qvpatch: the patch tool. Its commands live in the qv_qvpatch library
// (qvpatch_command.h); the patch file is written under a temporary name and
// renamed, so a failed run leaves no half-written patch behind.
#include "shell/module_binders.h"
#include "tools/qvpatch/qvpatch_command.h"

#include <iostream>

int main(int argc, char** argv) {
    install_module_binders();
    return qv::patch::run_qvpatch(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
