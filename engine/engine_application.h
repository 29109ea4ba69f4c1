#pragma once
// What the engine needs of the application object that owns it. The shell's
// application implements it; engine tests use a double, and an engine made
// with none works without a user interface and without a host.

#include "framework/CString.h"
#include "framework/handle_registry.h"
#include "framework/vst2/vst2_abi.h"

#include <cstdint>

class CFile;
namespace qv {
struct file_refusal;
}
class lock_free_fifo;
class patch_origin;
class ULookup;
class ULookup_Integer;

class engine_application {
public:
    virtual ~engine_application() = default;

    // The application's UI-side handle: the engine registers itself under
    // it, and addresses its "mbox" messages to it.
    virtual qv::msg_handle GetApplicationHandle() const = 0;
    // The DSP-to-UI ring (written by the engine's thread); none for no UI.
    virtual lock_free_fifo* GetDspToUiQueue() = 0;
    // Audio thread, start of a block, when flagged: applies the parameter
    // values the host set from other threads.
    virtual void ApplyPendingValues() {}

    // The host's callback and the plug-in's effect record, for time
    // information and forwarded host calls.
    virtual audioMasterCallback GetHostCallback() const { return nullptr; }
    virtual AEffect* GetEffect() const { return nullptr; }

    // The instance's shared named tables (a shared_lookup_store the
    // application owns): made empty on first request, their filled mark
    // cleared when the key differs from the stored one. None: the engine
    // keeps tables of its own.
    virtual ULookup* GetLookupTable(const CString& /*name*/, int32_t /*key*/) { return nullptr; }
    virtual ULookup_Integer* GetLookupTableInteger(const CString& /*name*/, int32_t /*key*/) {
        return nullptr;
    }
    // The float table of that name when the application keeps one, else
    // none; makes nothing, so any thread of the engine may ask.
    virtual ULookup* FindLookupTable(const char* /*name*/) const { return nullptr; }

    // The patch's vendor text when the patch brands itself, else empty
    // (build thread).
    virtual CString GetBrandedVendor() { return CString(); }

    // Files of the file modules (build thread). The name made a full path
    // in the kind's folder (empty: the application keeps no folder).
    virtual CString MakeFullPath(const CString& /*name*/, const CString& /*kind*/) const { return CString(); }
    // A file to read: on disk, else one embedded in the patch (a memory file
    // over its bytes, valid while the application lives); none, and then
    // *refusal (when given) says why, naming the file. The caller deletes it.
    virtual CFile* OpenFile(const CString& /*name*/, const CString& /*kind*/, unsigned /*open_mode*/,
                            qv::file_refusal* /*refusal*/ = nullptr) {
        return nullptr;
    }
    // Makes the kind's folder, open to the owner only, when it is missing
    // (inside the application's own folder, never its parents); answers
    // whether it exists afterwards.
    virtual bool MakeKindFolder(const CString& /*kind*/) { return false; }

    // Where the patch came from (engine/patch_origin.h). None: the program
    // made the patch itself, which may run whatever it holds.
    virtual patch_origin* GetPatchOrigin() { return nullptr; }
};
