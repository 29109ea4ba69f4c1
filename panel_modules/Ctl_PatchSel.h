#pragma once
// The document module of "Patch Select", which ties its container's program
// to MIDI program changes (see modules/controls/ug_patch_sel.h for the
// engine side). A program the container selects goes to the engine as a
// command; a program the engine selected from MIDI comes back as a refresh,
// and the container selects it in turn, which sends nothing more.
//
// Documents older than version 50 stored the module as a panel control:
// an int-slot control reads that record and is kept, unused, with the
// module.
//
// UI thread. The engine object is read through its atomics only.

#include "document/CControl.h"
#include "document/CUG.h"

#include <cstdint>
#include <memory>

class ug_patch_sel;

class Ctl_PatchSel : public CUG {
    QV_DECLARE_SERIAL(Ctl_PatchSel)

public:
    explicit Ctl_PatchSel(Module_Info* type = nullptr);
    ~Ctl_PatchSel() override;

    // Starts at the container's program.
    ug_base* CreateDspObject() override;
    // A program other than the last one sent goes to the engine.
    void OnPatchChange(int program) override;
    // The engine's program into the container, unless selections sent are
    // still on their way (the last of them wins).
    void Refresh() override;
    void OnFeaturesChanged() override {}
    void Serialize(CArchive& ar) override;

    CControl* GetOldControl() const { return old_control_.get(); }

private:
    ug_patch_sel* Engine() const;
    int ContainerProgram() const;

    std::unique_ptr<CControl> old_control_;
    int sent_program_ = 0;         // what the engine object holds, or will
    uint32_t selections_sent_ = 0; // since the engine object was made
};
