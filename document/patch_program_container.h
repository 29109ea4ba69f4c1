#pragma once
// What the patch manager, its parameters and the patch-memory stream need of
// the container that owns the manager, as narrow interfaces. The document
// container (CContainer) implements patch_program_container; panel-control
// modules (CControl) implement program_slot_texts. Tests use doubles.
// UI thread only.

#include "framework/CString.h"

#include <vector>

class CUG;
class QvAudioMaster;
class generic_parameter;

class patch_program_container {
public:
    // A program change on the UI thread with all its effects (the manager
    // selects it, the container's parameters and children follow).
    virtual void SetCurrentPatch(int program) = 0;
    // The manager's name of a program.
    virtual CString GetPatchName(int program) = 0;
    // The parameter list of the patch-memory stream: every parameter inside
    // the container, in the same order for the writer and the reader.
    virtual void CollectSortedParameters(std::vector<generic_parameter*>& list) = 0;
    // The engine of the container's DSP object; none while it has none.
    virtual QvAudioMaster* GetPatchEngine() = 0;

protected:
    ~patch_program_container() = default;
};

// A parameter that keeps one value text per program (a panel-control
// module): the stream stores and restores every slot, not just the current
// value.
class program_slot_texts {
public:
    virtual CString GetSlotText(int program) const = 0;
    // The text the program data (chunks, bank and program files) keeps:
    // it must read back as the value it was.
    virtual CString GetStoredSlotText(int program) const { return GetSlotText(program); }
    // Notifies when the slot is the current program's.
    virtual void SetSlotText(int program, const CString& text) = 0;

protected:
    ~program_slot_texts() = default;
};
