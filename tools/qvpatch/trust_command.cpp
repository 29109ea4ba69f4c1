/*
 * Hashes one patch file block by block and hands the hex digest to trust_patch, so the content is
 * what gets trusted and not the path. A wrong argument or a failed read returns before trust_patch
 * is called.
 */
#include "tools/qvpatch/trust_command.h"

#include "framework/sha256.h"
#include "framework/trusted_patches.h"
#include "framework/utf8_path.h"

#include <fstream>
#include <ostream>

namespace qv::patch {

int trust_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        err << "qvpatch: trust takes one patch file\nusage: qvpatch trust PATCH-FILE\n";
        return 2;
    }
    std::ifstream in(qv::utf8_path(args[0]), std::ios::binary);
    if (!in) {
        err << "qvpatch: " << args[0] << ": cannot open the patch file\n";
        return 1;
    }
    qv::sha256 hash;
    char buffer[65536];
    // A short last block makes read fail, yet gcount still counts its bytes: 70000 bytes come as
    // 65536 and then 4464, and the next read yields 0 and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        hash.update(buffer, static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        err << "qvpatch: " << args[0] << ": cannot read the patch file\n";
        return 1;
    }
    const CString digest = qv::sha256::hex(hash.finish());
    CString why;
    if (!qv::trust_patch(digest, &why)) {
        err << "qvpatch: cannot trust " << args[0] << ": " << why.c_str() << "\n";
        return 1;
    }
    out << "trusted " << args[0] << " (SHA-256 " << digest.c_str() << ") in " << qv::trusted_patches_file().c_str()
        << "\n";
    return 0;
}

} // namespace qv::patch
