#pragma once
// Document halves of the panel controls and the program selector in a
// container that has programs, on a container rig's engine: modules as the
// registry makes them, built into the rig's root.

#include "document/current_program_source.h"
#include "document/patch_program_container.h"

#include "tests/document/plugs_fixture.h"
#include "tests/engine/container_fixture.h"

#include <vector>

namespace panel_test {

// A container double that selects programs the way the document's does:
// its children follow.
class program_box : public plug_test::test_container,
                    public current_program_source,
                    public patch_program_container {
public:
    explicit program_box(plug_test::test_doc* doc) : plug_test::test_container(plug_test::type("Plug Test Box"), doc) {}
    int GetCurrentPatch() override { return program; }
    void SetCurrentPatch(int p) override;
    CString GetPatchName(int) override { return CString(); }
    void CollectSortedParameters(std::vector<generic_parameter*>&) override {}
    QvAudioMaster* GetPatchEngine() override { return nullptr; }

    int program = 0;
    std::vector<int> selected;
};

struct doc_rig {
    container_rig rig{16};
    plug_test::test_doc doc;
    program_box box{&doc};

    doc_rig();
    ~doc_rig();
    // A module as the registry makes it, a child of the box.
    CUG* add(const char* type_id);
    // Its DSP object in the rig's root.
    ug_base* build(CUG* m);
};

CPlug2* plug(CUG* m, const char* name);

} // namespace panel_test
