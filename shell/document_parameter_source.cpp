/*
 * Feeds the host list from two places. The patch manager's parameters are wrapped in views that
 * forward to the parameter behind them, while the container's come from an iterator and are passed
 * on unwrapped. A view keeps a bare pointer and no values of its own, so it answers from the
 * parameter's present state and must not be used once that parameter is gone.
 */
#include "shell/document_parameter_source.h"

#include "document/CPatchManager.h"
#include "document/PatchParameter.h"

CString patch_parameter_view::GetName() const {
    return p_->GetName();
}
CString patch_parameter_view::GetValueText() const {
    return p_->GetValueText();
}
float patch_parameter_view::GetNormalised() const {
    return p_->GetNormalised();
}
void patch_parameter_view::SetNormalised(float value) {
    p_->SetNormalised(value);
}
bool patch_parameter_view::TakesNormalised() const {
    // Decided by datatype alone: anything but DT_TEXT is taken to have a normalised form.
    return p_->GetDatatype() != DT_TEXT;
}
generic_variable* patch_parameter_view::GetValueVariable() {
    return p_->GetValueVariable();
}
bool patch_parameter_view::IsPrivate() const {
    return p_->IsPrivate();
}
bool patch_parameter_view::IsHostQuiet() const {
    return p_->IsHostQuiet();
}
bool patch_parameter_view::ReportsToHost() const {
    return p_->ReportsToHost();
}
bool patch_parameter_view::ReportsWhileHostSets() const {
    return p_->ReportsWhileHostSets();
}
qv::msg_handle patch_parameter_view::GetHandle() const {
    return p_->get_handle();
}

document_parameter_source::document_parameter_source(CPatchManager* manager,
                                                     GenericIterator<generic_parameter>* container_parameters)
    : manager_(manager), parameters_(container_parameters) {}

document_parameter_source::~document_parameter_source() = default;

void document_parameter_source::ListPatchParameters(
    std::vector<host_patch_parameter*>& out, std::vector<std::unique_ptr<host_patch_parameter>>& keep) {
    if (!manager_) return;
    for (const auto& [key, p] : manager_->GetParameters()) {
        if (!p) continue;
        keep.push_back(std::make_unique<patch_parameter_view>(p));
        // keep owns the view and out borrows it. The pointer survives growth of keep, which moves
        // the unique_ptr and not the view.
        out.push_back(keep.back().get());
    }
}

void document_parameter_source::ListContainerParameters(std::vector<generic_parameter*>& out) {
    if (!parameters_) return;
    // First() rewinds the stored iterator, so a repeated listing starts from the beginning again.
    for (parameters_->First(); !parameters_->IsDone(); parameters_->Next())
        if (generic_parameter* p = parameters_->CurrentItem()) out.push_back(p);
}
