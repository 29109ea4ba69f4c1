// Feeds arbitrary bytes to the archive reader as a sequence of objects of
// the test classes (texts, counts, lists, references and nesting all occur
// inside them). Whatever happens, nothing may leak, crash or read out of
// bounds; a failed load must free what it made.
#include "framework/CArchive.h"
#include "framework/CFile.h"

// The test classes are compiled in here: fuzz targets link no test fixtures.
#include "tests/framework/archive_classes_fixture.cpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (register_archive_test_classes(), true);
    (void)registered;
    std::vector<CObject*> kept;
    {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        try {
            while (ar.GetBytesLeft() > 0) {
                // Alternate owning reads and plain references, as documents do.
                if (kept.size() % 2 == 0)
                    kept.push_back(ar.ReadObject(nullptr));
                else
                    ar.ReadReference(nullptr);
            }
            for (CObject* o : ar.TakeUnclaimed()) kept.push_back(o);
        } catch (const CArchiveException&) {
        }
    }
    for (CObject* o : kept) delete o;
    if (test_objects_alive != 0) std::abort();
    return 0;
}
