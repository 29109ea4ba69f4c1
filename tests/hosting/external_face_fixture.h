#pragma once
// The gain module library (tests/plugins/gain_module.qvm, its face in
// tests/plugins/module_library/gain_module_face.cpp) registered with the
// process's registry from a module folder of the test program's own, which
// is the registry's library folder while a gain_library lives. The folder
// and its copy stay for the whole run: the type keeps its library loaded
// between tests, and a loaded library is never written over.

#include "framework/message_box.h"
#include "hosting/CPlugin2.h"
#include "hosting/Module_Info_Plugin.h"
#include "tests/panel_modules/panel_module_fixture.h"
#include "tests/plugins/module_library/face_probe.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace external_face_test {

constexpr const char* gain_id = "test.gain";
// The gain module's plugs, in pin order ("Face" is its GUI-side pin).
enum gain_plug { signal_in, signal_out, gain, face, label, sample_file, midi_in, gain_plug_count };

struct gain_library {
    gain_library();
    ~gain_library();
    gain_library(const gain_library&) = delete;
    gain_library& operator=(const gain_library&) = delete;

    static std::filesystem::path folder();
    static std::string library_path() { return (folder() / "gain_module.qvm").string(); }
    Module_Info_Plugin* type() const;
    // A new document object of the gain type, set up as made.
    CPlugin2* make() const;
    // The library's settings for its next GUI instances (reset by the
    // rig); the library is loaded for it.
    qvm_face_settings& settings() const;

    qv::scoped_capture boxes;
};

// The patch with every "test.gain" (the modules' ids and the types they
// name) replaced by an id of the same length.
std::vector<uint8_t> with_module_id(std::vector<uint8_t> patch, const std::string& id);

// The probe of a module's GUI instance; none without one.
qvm_face_probe* probe_of(const CPlugin2& m);
// A host call as the module's GUI instance makes it.
intptr_t face_call(const CPlugin2& m, int32_t opcode, intptr_t index = 0, intptr_t value = 0,
                   void* ptr = nullptr, float opt = 0);
// The opcodes the instance heard, oldest first (the latest 64).
std::vector<int32_t> opcodes_heard(const qvm_face_probe& p);
// The last call of that opcode, or none.
const qvm_probe_call* last_call(const qvm_face_probe& p, int32_t opcode);

// The module's face widget under a visual (its panel visual); none there.
CVisualOb* face_widget_in(CVisualOb* visual, const CPlugin2* m);

// A document whose engine never stops when asked: it only counts the asks.
struct stuck_engine_doc : plug_test::test_doc {
    struct stuck_app : plug_test::test_app {
        void StopEngine() override { ++stops; }
    } stuck;
    application_services* GetApplication() override { return &stuck; }
};

// The panel kit with the gain library.
class face_rig : public panel_module_test::panel_rig {
protected:
    CPlugin2* add_gain(int x = 4, int y = 4) { return add_as<CPlugin2>(gain_id, x, y); }
    // The module's face widget on the panel; none without one.
    CVisualOb* widget_of(CPlugin2* m) { return face_widget_in(face_of(m), m); }

    gain_library gains;
};

} // namespace external_face_test
