// qvpatch: turns a patch description (JSON: the "patch" form in
// tools/patchbuilder/patch_builder.h, the "content" form in
// tools/patchwriter/patch_writer.h) into a patch file.
//   qvpatch <description.json> <patch-file>
// The file is written under a temporary name and renamed, so a failed run
// leaves no half-written patch behind.
#include "framework/CFile.h"
#include "framework/os.h"
#include "shell/module_binders.h"
#include "tools/patchbuilder/patch_builder.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {
std::string read_all(const char* path) {
    CFile f;
    CFileException err(CFileException::none, CString());
    if (!f.Open(path, CFile::modeRead | CFile::typeBinary, &err)) throw err;
    std::string text;
    char buf[65536];
    for (;;) {
        size_t n = f.Read(buf, sizeof buf);
        if (n == 0) break;
        text.append(buf, n);
    }
    return text;
}

void write_all(const char* path, const std::vector<uint8_t>& bytes) {
    CString tmp = CString(path) + ".tmp";
    CFile f;
    CFileException err(CFileException::none, CString());
    if (!f.Open(tmp, CFile::modeWrite | CFile::modeCreate | CFile::typeBinary, &err)) throw err;
    try {
        f.Write(bytes.data(), bytes.size());
        f.Close();
    } catch (...) {
        qv::remove_file(tmp);
        throw;
    }
    if (!qv::rename_file(tmp, path)) {
        qv::remove_file(tmp);
        throw std::runtime_error(std::string("cannot rename ") + tmp.c_str() + " to " + path);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvpatch <description.json> <patch-file>\n");
        return 2;
    }
    try {
        install_module_binders();
        std::vector<uint8_t> bytes = qv::patch::build_patch(read_all(argv[1]));
        write_all(argv[2], bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvpatch: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
