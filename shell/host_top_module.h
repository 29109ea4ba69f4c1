#pragma once
// What the effect needs of the top module, the container the host sees:
// its programs, chunks, plugs and host-visible parameters. The document
// model's container implements it next to patch_container; shell tests use
// a double. UI thread unless noted.

#include "framework/CString.h"
#include "framework/handle_registry.h"

#include <vector>

class generic_parameter;
class host_parameter;

class host_top_module {
public:
    // --- programs ------------------------------------------------------------
    virtual void SetCurrentPatch(int program) = 0;
    virtual int GetCurrentPatch() = 0;
    // Whether a "Patch Select" module is reached from here (then the
    // document's program count is the host's).
    virtual bool ReachesPatchSelect() = 0;
    // The container's "Program" parameter; none.
    virtual generic_parameter* FindProgramParameter() = 0;
    // The handle of the container's patch manager ("patc" goes there).
    virtual qv::msg_handle GetPatchManagerHandle() = 0;
    // The current program's name, and renaming it.
    virtual CString GetProgramName() = 0;
    virtual void SetProgramName(const CString& name) = 0;
    // The name of program index (0 to 127).
    virtual CString GetPatchName(int index) = 0;
    // The current program is copied into program destination.
    virtual void CopyCurrentProgram(int destination) = 0;

    // --- state chunks ----------------------------------------------------------
    // The bytes stay valid until the next GetChunk or until the module goes.
    virtual int GetChunk(void** data, bool is_preset) = 0;
    // Restores what GetChunk wrote; a damaged chunk changes nothing. Answers 0.
    virtual int SetChunk(const void* data, int byte_size, bool is_preset) = 0;

    // --- plugs -----------------------------------------------------------------
    // Audio plugs in that direction (0 in, 1 out), unused spare plugs not
    // counted.
    virtual int CountAudioPlugs(int direction) = 0;
    virtual bool HasMidiInPlug() = 0;
    virtual bool HasMidiOutPlug() = 0;
    // The name of the n-th audio output plug in plug order; false when there
    // is none.
    virtual bool GetAudioOutputName(int n, CString& name) = 0;

    // --- host parameters ---------------------------------------------------------
    // Appends new host-visible parameters, the patch manager's first and
    // then the container's own; the caller owns them.
    virtual void CollectHostParameters(std::vector<host_parameter*>& into) = 0;

protected:
    ~host_top_module() = default;
};
