/*
 * Puts a document container behind the interface that the effect uses for its top module. Program,
 * name and chunk calls pass straight to the container, while the plug queries count or search its
 * plugs. Host parameters are collected from the patch manager and the container, sorted by the
 * host list and wrapped one by one. The wrappers leave as raw pointers, but the views behind them
 * stay in this object, which must therefore outlive them.
 */
#include "shell/container_top_module.h"

#include "document/CContainer.h"
#include "document/CPatchManager.h"
#include "document/CPlug2.h"
#include "document/doc_iterators.h"
#include "shell/document_parameter_source.h"
#include "shell/host_parameter.h"
#include "shell/host_parameter_list.h"
#include "shell/host_patch_parameter.h"
#include "shell/vst_parameter.h"

namespace {
// A host-list entry in the effect's parameter interface.
class host_list_entry final : public host_parameter {
public:
    // Takes over the vst_parameter, so deleting the wrapper deletes it too. The overrides keep no
    // state of their own; they forward to it.
    explicit host_list_entry(std::unique_ptr<vst_parameter> p) : p_(std::move(p)) {}
    float get_value() override { return p_->get_value(); }
    void set_value(float value) override { p_->set_value(value); }
    void hold_value(float value) override { p_->hold_value(value); }
    void set_value_from_host(float value, QvAudioMaster& engine) override {
        p_->set_value_from_host(value, engine);
    }
    void follow_engine(QvAudioMaster& engine) override { p_->follow_engine(engine); }
    CString get_label() override { return p_->get_label(); }
    CString get_display() override { return p_->get_display(); }
    CString get_name() override { return p_->get_name(); }
    bool can_be_automated() override { return p_->can_be_automated(); }
    bool is_output() override { return p_->is_output(); }
    void attach(AudioEffect* effect, int host_index) override { p_->attach(effect, host_index); }
    void reread_value() override { p_->reread_value(); }
    void set_host_restoring(bool on) override { p_->set_host_restoring(on); }

private:
    std::unique_ptr<vst_parameter> p_;
};
} // namespace

container_top_module::container_top_module(CContainer* container) : container_(container) {}

// Defined here because the header only forward-declares host_patch_parameter, and destroying the
// unique_ptrs in views_ needs the complete type.
container_top_module::~container_top_module() = default;

void container_top_module::SetCurrentPatch(int program) {
    container_->SetCurrentPatch(program);
}

int container_top_module::GetCurrentPatch() {
    return container_->GetCurrentPatch();
}

bool container_top_module::ReachesPatchSelect() {
    return container_->ReachesPatchSelect();
}

generic_parameter* container_top_module::FindProgramParameter() {
    return container_->FindParameter("Program", false);
}

qv::msg_handle container_top_module::GetPatchManagerHandle() {
    // A container may have no patch manager; the caller then gets qv::no_handle instead of a call
    // through null.
    CPatchManager* m = container_->GetPatchManager();
    return m ? m->get_handle() : qv::no_handle;
}

CString container_top_module::GetProgramName() {
    return container_->GetProgramName();
}

void container_top_module::SetProgramName(const CString& name) {
    container_->SetProgramName(name);
}

CString container_top_module::GetPatchName(int index) {
    return container_->GetPatchName(index);
}

void container_top_module::CopyCurrentProgram(int destination) {
    container_->CopyCurrentProgram(destination, destination);
}

int container_top_module::GetChunk(void** data, bool is_preset) {
    return container_->GetChunk(data, is_preset);
}

int container_top_module::SetChunk(const void* data, int byte_size, bool is_preset) {
    return container_->SetChunk(data, byte_size, is_preset);
}

int container_top_module::CountAudioPlugs(int direction) {
    return container_->CountAudioPlugs(direction);
}

bool container_top_module::HasMidiInPlug() {
    return container_->FindMidiInPlug() != nullptr;
}

bool container_top_module::HasMidiOutPlug() {
    return container_->FindMidiOutPlug() != nullptr;
}

// n counts down over the audio outputs that are not unused spares, in plug order. With n = 1 the
// first match lowers it to 0 and the second fills in the name. When n is negative or past the last
// such output, the answer is false and name is left untouched.
bool container_top_module::GetAudioOutputName(int n, CString& name) {
    for (CPlug2* p : container_->GetPlugs()) {
        if (p->GetDirection() != DR_OUT || p->GetDatatype() != DT_AUDIO || p->IsUnusedSpare()) continue;
        if (n-- == 0) {
            name = p->GetName();
            return true;
        }
    }
    return false;
}

void container_top_module::CollectHostParameters(std::vector<host_parameter*>& into) {
    document_parameter_source source(container_->GetPatchManager(), new it_parameter_container(container_));
    // Ownership moves from the collected entry into its wrapper. The list `into` is only appended
    // to, and its holder has to delete the wrappers.
    for (auto& entry : host_parameter_list::collect_sorted(source, views_))
        into.push_back(new host_list_entry(std::move(entry)));
}
