// The gain module's mark: once loaded, the library creates the file that
// QV_TEST_LIBRARY_MARK names, when set, so that a test sees whether a tool
// ran the library's code. Each test names a file of its own.
#include <cstdio>
#include <cstdlib>

namespace {

struct load_mark {
    load_mark() {
        if (const char* path = std::getenv("QV_TEST_LIBRARY_MARK"))
            if (std::FILE* f = std::fopen(path, "w")) std::fclose(f);
    }
};
const load_mark mark;

} // namespace
