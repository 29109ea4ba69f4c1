#pragma once
// The document's container as the effect's top module: programs and names
// go to its patch manager, chunks to its patch memory, plugs are its own,
// and the host parameters are the host list's entries (the patch manager's
// per-program parameters and the container's parameters). UI thread.

#include "shell/host_top_module.h"

#include <memory>
#include <vector>

class CContainer;
class host_patch_parameter;

class container_top_module final : public host_top_module {
public:
    explicit container_top_module(CContainer* container);
    // The views the entries read go last: delete the entries first.
    ~container_top_module();
    container_top_module(const container_top_module&) = delete;
    container_top_module& operator=(const container_top_module&) = delete;

    void SetCurrentPatch(int program) override;
    int GetCurrentPatch() override;
    bool ReachesPatchSelect() override;
    generic_parameter* FindProgramParameter() override;
    qv::msg_handle GetPatchManagerHandle() override;
    CString GetProgramName() override;
    void SetProgramName(const CString& name) override;
    CString GetPatchName(int index) override;
    void CopyCurrentProgram(int destination) override;
    int GetChunk(void** data, bool is_preset) override;
    int SetChunk(const void* data, int byte_size, bool is_preset) override;
    int CountAudioPlugs(int direction) override;
    bool HasMidiInPlug() override;
    bool HasMidiOutPlug() override;
    bool GetAudioOutputName(int n, CString& name) override;
    void CollectHostParameters(std::vector<host_parameter*>& into) override;

private:
    CContainer* container_; // the document's
    std::vector<std::unique_ptr<host_patch_parameter>> views_;
};
