#pragma once
// The host list's source for a document's top container: the per-program
// parameters of its patch manager (seen through views the host list keeps)
// and the parameters its container-parameter iterator yields. UI thread.

#include "engine/Iterator.h"
#include "shell/host_patch_parameter.h"

#include <memory>

class CPatchManager;
class PatchParameter_base;

// A per-program parameter as the host list sees it.
class patch_parameter_view : public host_patch_parameter {
public:
    explicit patch_parameter_view(PatchParameter_base* p) : p_(p) {}
    CString GetName() const override;
    CString GetValueText() const override;
    float GetNormalised() const override;
    void SetNormalised(float value) override;
    bool TakesNormalised() const override;
    generic_variable* GetValueVariable() override;
    bool IsPrivate() const override;
    bool IsHostQuiet() const override;
    bool ReportsToHost() const override;
    bool ReportsWhileHostSets() const override;
    qv::msg_handle GetHandle() const override;

private:
    PatchParameter_base* p_; // the manager's
};

class document_parameter_source : public host_parameter_source {
public:
    // Either may be none. The iterator is owned.
    document_parameter_source(CPatchManager* manager,
                              GenericIterator<generic_parameter>* container_parameters);
    ~document_parameter_source() override;

    void ListPatchParameters(std::vector<host_patch_parameter*>& out,
                             std::vector<std::unique_ptr<host_patch_parameter>>& keep) override;
    void ListContainerParameters(std::vector<generic_parameter*>& out) override;

private:
    CPatchManager* manager_;
    std::unique_ptr<GenericIterator<generic_parameter>> parameters_;
};
