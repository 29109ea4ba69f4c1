/*
 * Adds to the plug tests' module types one voice allocator, built on ug_notesource, for polyphonic
 * containers.
 */
#include "tests/document/container_fixture.h"

#include "engine/ModuleRegistry.h"
#include "engine/module_binding.h"
#include "modules/midi/ug_notesource.h"

#include "tests/document/plugs_fixture.h"

#include <mutex>

namespace container_test {

void register_container_test_types() {
    plug_test::register_test_types();
    // The test helpers call this for each module they make; the flag keeps the repeats from
    // registering the type again.
    static std::once_flag once;
    std::call_once(once, [] {
        ModuleRegistry::Instance().RegisterModule(new Module_Info(
            voices_type, "", 0, 0, nullptr, &make_dsp_object<ug_notesource>,
            MT_STRUCTURE_VIEW | MT_VOICE_ALLOCATOR | MT_NOTE_SOURCE, "", -1, &list_dsp_pins<ug_notesource>));
    });
}

} // namespace container_test
