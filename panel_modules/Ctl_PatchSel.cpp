/*
 * Keeps the container's current program and the engine half's program in step, in both directions.
 * OnPatchChange queues the container's choice to the engine, and Refresh carries a program chosen
 * in the engine back. sent_program_ stops a change from echoing, and selections_sent_ tells
 * whether the engine has caught up.
 */
#include "panel_modules/Ctl_PatchSel.h"

#include "document/current_program_source.h"
#include "document/document_file_version.h"
#include "document/patch_program_container.h"
#include "engine/ModuleRegistry.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "modules/controls/ug_patch_sel.h"

QV_IMPLEMENT_SERIAL(Ctl_PatchSel, CUG, 1)

namespace {
constexpr int first_version_as_module = 50;
constexpr int version_counting_from_zero = 18;
} // namespace

Ctl_PatchSel::Ctl_PatchSel(Module_Info* type) : CUG(type) {}

Ctl_PatchSel::~Ctl_PatchSel() = default;

ug_patch_sel* Ctl_PatchSel::Engine() const {
    return dynamic_cast<ug_patch_sel*>(GetDspObject());
}

int Ctl_PatchSel::ContainerProgram() const {
    doc_parent* parent = GetParent();
    auto* programs = parent ? dynamic_cast<current_program_source*>(parent->ParentObject()) : nullptr;
    return programs ? programs->GetCurrentPatch() : 0;
}

ug_base* Ctl_PatchSel::CreateDspObject() {
    ug_base* dsp = CUG::CreateDspObject();
    if (auto* select = dynamic_cast<ug_patch_sel*>(dsp)) {
        sent_program_ = ContainerProgram();
        // Counting restarts with each engine object, since Refresh compares this with that
        // object's own count.
        selections_sent_ = 0;
        select->set_current_program(sent_program_);
    }
    return dsp;
}

void Ctl_PatchSel::OnPatchChange(int program) {
    ug_patch_sel* select = Engine();
    if (!select || program == sent_program_) return;
    QvAudioMaster* engine = select->get_engine();
    // Nothing is recorded while the engine is stopping, so the change does not count as sent.
    if (engine && engine->IsStopRequested()) return;
    sent_program_ = program;
    ++selections_sent_;
    select->queue_command(ug_patch_sel::CMD_SELECT_PROGRAM, program);
}

void Ctl_PatchSel::Refresh() {
    ug_patch_sel* select = Engine();
    // While selections are still queued the engine reports an older program, which would switch
    // the container back.
    if (!select || select->get_selections_handled() != selections_sent_) return;
    const int program = select->get_current_program();
    if (program >= QvAudioMaster::max_programs) return;
    doc_parent* parent = GetParent();
    auto* container = parent ? dynamic_cast<patch_program_container*>(parent->ParentObject()) : nullptr;
    if (!container) return;
    // Set before the container changes, so that an OnPatchChange it causes returns early.
    sent_program_ = program;
    if (program != ContainerProgram()) container->SetCurrentPatch(program);
}

void Ctl_PatchSel::Serialize(CArchive& ar) {
    const int v = document_file_version();
    if (v >= first_version_as_module) {
        CUG::Serialize(ar);
        return;
    }
    // Older documents hold a plain control here, so it is read as one and kept.
    SetModuleType(ModuleRegistry::Instance().LookupModule("Patch Select"));
    auto old = std::make_unique<CControl>();
    old->SetDataType(SLOT_INT);
    old->Serialize(ar);
    // In this version a stored 4 becomes 5.
    if (v == version_counting_from_zero) old->ParseSlotValue(0, int_to_text(old->GetSlotInt(0) + 1));
    old_control_ = std::move(old);
}
