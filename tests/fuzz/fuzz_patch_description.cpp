// Feeds arbitrary bytes to the patch tool as a description, the way it
// makes a patch file of one: parsed, its embedded libraries left unloaded
// (the tool runs none unasked), a description that would need them
// refused, the rest built and written. A description is text anyone may
// send: whatever it says, the tool answers with a patch or a
// std::exception, and never crashes, leaks or hangs.
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/json.h"
#include "tools/qvpatch/module_libraries.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const qv::json::value doc = qv::json::parse(text);
        std::vector<std::string> notes;
        const qv::patch::module_libraries libraries(doc, false, std::string(), &notes);
        std::ostringstream said;
        if (libraries.refuse_unchecked(doc, "fuzz.json", said)) return 0;
        qv::patch::build_patch(text, std::string(), &notes);
    } catch (const std::exception&) {
        // Refused with a message: what the tool prints.
    }
    return 0;
}
