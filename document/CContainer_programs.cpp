// The container's programs: which container a program change reaches,
// the program names, and the patch memory behind chunks.
#include "document/CContainer.h"

#include "document/CControl.h"
#include "document/CPatchManager.h"
#include "document/doc_iterators.h"
#include "document/nested_state_block.h"
#include "document/patch_chunk.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Carries program changes through the container tree and gives access to program names and patch
// memory. SetCurrentPatch selects the program in the container's own manager, then offers it to
// each child module; a nested container takes it up in OnPatchChange only if it follows its
// parent. Names, copies and chunks instead go through GetPatchManager, which looks beyond the
// container when it has no manager of its own. InitManagerDsp ties the manager to the engine at
// the end of each container's build.
constexpr int program_count = 128;

// Out-of-range numbers move to the nearest end: -1 becomes 0 and 200 becomes 127.
int clamp_program(int program) {
    return std::clamp(program, 0, program_count - 1);
}

} // namespace

// Looks at the direct child modules only, so a selector inside a nested container does not count.
bool CContainer::HasPatchSelect() const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        Module_Info* type = GetNextModule(pos)->GetModuleType();
        if (type && type->GetUniqueId() == "Patch Select") return true;
    }
    return false;
}

// Each container is searched before its ignore option is tested, so one that ignores program
// changes still answers true for a selector of its own.
bool CContainer::ReachesPatchSelect() const {
    for (const CContainer* c = this; c; c = c->GetParentContainer()) {
        if (c->HasPatchSelect()) return true;
        if (c->IgnoresProgramChange()) return false;
    }
    return false;
}

bool CContainer::FollowsParentPrograms() const {
    return GetParentContainer() && !IgnoresProgramChange();
}

// A switched-off allocator does not count. The engine build relies on this answer to decide
// whether a nested container is merged into its parent's DSP container.
bool CContainer::HasNoVoiceAllocator() const {
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        if ((m->GetTypeFlags() & MT_VOICE_ALLOCATOR) && !m->IsSwitchedOff()) return false;
    }
    return true;
}

// Only the low 16 bits count, and SetCurrentPatch clamps the rest: 0x10005 selects program 5,
// while -1 becomes 65535 and then 127.
void CContainer::OnPatchChange(int program) {
    if (FollowsParentPrograms()) SetCurrentPatch(program & 0xFFFF);
}

void CContainer::SetCurrentPatch(int program) {
    program = clamp_program(program);
    // The manager switches before anyone is notified, so listeners that ask for the current
    // program get the new one. A container without its own manager leaves the shared one untouched
    // here.
    SelectOwnProgram(program);
    NotifyProgramParameter();
    OnProgramListChanged();
    for (int pos = GetFirstModulePosition(); pos >= 0;) {
        CUG* m = GetNextModule(pos);
        m->OnPatchChange(program);
    }
    // Notifies again, because the notification sent by OnProgramListChanged went out before the
    // child modules had switched.
    NotifyProgramsChanged();
}

// Both ends are clamped first, so -3 to 200 means 0 to 127; a reversed range copies nothing. With
// program 0 named "Lead", copying to 5 and 6 names them "(Copy 1) Lead" and "(Copy 2) Lead".
void CContainer::CopyCurrentProgram(int first, int last) {
    first = clamp_program(first);
    last = clamp_program(last);
    if (first > last) return;
    const int current = GetCurrentPatch();
    int k = 1;
    for (int i = first; i <= last; ++i, ++k)
        SetProgramNameAt(i, CString::Formatted("(Copy %d) %s", k, GetPatchName(current).c_str()));
    it_parameter_container it(this);
    // Controls copy their own stored values slot by slot; other parameters are skipped. The
    // manager's part of the program is copied separately afterwards.
    for (it.First(); !it.IsDone(); it.Next())
        if (auto* control = dynamic_cast<CControl*>(it.CurrentItem()))
            control->CopySlot(current, first, last);
    CopyManagerProgram(first, last);
}

int32_t CContainer::GetUniqueId() {
    document_services* doc = GetDocument();
    return text_to_fourcc(doc ? doc->GetPluginIdText() : CString());
}

// --- program memory ----------------------------------------------------------------------------------------

CPatchManager* CContainer::GetPatchManager() {
    // The container's own manager takes precedence; only without one does the base class look for
    // another.
    if (patch_manager_) return patch_manager_;
    return CUG::GetPatchManager();
}

void CContainer::EnsurePatchManager() {
    if (!patch_manager_) patch_manager_ = new CPatchManager(this);
}

void CContainer::BindPatchManager() {
    if (patch_manager_) patch_manager_->SetContainer(this);
}

void CContainer::SelectOwnProgram(int program) {
    if (patch_manager_) patch_manager_->SetCurrentProgram(program);
}

void CContainer::NotifyProgramParameter() {
    if (program_parameter_) program_parameter_->NotifyValueChanged();
}

void CContainer::NotifyProgramNameParameter() {
    if (program_name_parameter_) program_name_parameter_->NotifyValueChanged();
}

void CContainer::CopyManagerProgram(int first, int last) {
    if (CPatchManager* m = GetPatchManager()) m->CopyCurrentProgram(first, last);
}

// Nested containers finish building before the one around them, so a follower's manager can arrive
// here before the owner's. That is why the owner is asked whether it has a manager, besides
// checking what the program container already holds.
void CContainer::InitManagerDsp(ug_container* program_container) {
    if (!patch_manager_ || !program_container) return;
    // A container that follows another's programs may still keep a manager of
    // its own (one read from its document). A program container holds one
    // manager, and replacing it deletes twins its modules already hold: the
    // container owning the program container keeps its own, else the first
    // manager made there stays.
    if (program_container != OwnDspContainer() &&
        (ProgramOwnerHasManager(program_container) || program_container->get_patch_manager()))
        return;
    patch_manager_->InitDsp(program_container);
}

// Climbs to the ancestor whose DSP object is the program container and answers for that one alone;
// false if no ancestor matches.
bool CContainer::ProgramOwnerHasManager(const ug_container* program_container) const {
    for (const CContainer* c = GetParentContainer(); c; c = c->GetParentContainer())
        if (c->OwnDspContainer() == program_container) return c->patch_manager_ != nullptr;
    return false;
}

QvAudioMaster* CContainer::GetPatchEngine() {
    ug_base* dsp = GetDspObject();
    return dsp ? dsp->get_engine() : nullptr;
}

int32_t CContainer::GetChunk(void** data, bool preset) {
    // The buffer from the previous call is released even if this call then finds no manager, so
    // earlier pointers must no longer be used.
    std::free(chunk_);
    chunk_ = nullptr;
    *data = nullptr;
    CPatchManager* m = GetPatchManager();
    if (!m) return 0;
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        m->WritePatchMemory(this, ar, preset);
        // Only a full chunk carries the extra blocks; a preset ends after the patch memory.
        if (!preset) {
            m->WriteChunkBlocks(ar);
            write_nested_state_block(*this, ar);
        }
        // Closing writes out what the archive still buffers. Taking the length earlier could miss
        // the tail of the stream.
        ar.Close();
    }
    const auto length = static_cast<int32_t>(file.GetLength());
    // The file gives up its buffer here, otherwise the bytes would go when file leaves scope. From
    // now on the container frees them.
    chunk_ = file.Detach();
    *data = chunk_;
    return length;
}

// The result is 0 on every path, so a caller cannot tell from it whether the data was accepted.
int32_t CContainer::SetChunk(const void* data, int32_t size, bool preset) {
    CPatchManager* m = GetPatchManager();
    if (!m || !data || size <= 0) return 0;
    CMemFile file(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
    CArchive ar(&file, CArchive::load, 4096);
    // The blocks follow the patch memory in the same archive, so they are read only after that
    // part succeeded and left the archive at their start.
    if (m->ReadPatchMemory(this, ar, preset) && patch_chunk::HasBlocks(data, static_cast<size_t>(size))) {
        const std::vector<chunk_block> blocks = read_chunk_blocks(ar);
        m->ReadChunkBlocks(blocks);
        // The nested plug-ins come back after the patch's stored state.
        read_nested_state_block(*this, blocks);
    }
    return 0;
}

int CContainer::GetCurrentPatch() {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetCurrentProgram() : 0;
}

// The name is stored for whichever program is given, but the two program parameters show the
// current one and are notified only when that was renamed.
void CContainer::SetProgramNameAt(int program, const CString& name) {
    CPatchManager* m = GetPatchManager();
    if (!m) return;
    m->SetProgramName(name, program);
    if ((program & 0xFFFF) == m->GetCurrentProgram()) {
        NotifyProgramParameter();
        NotifyProgramNameParameter();
    }
}

CString CContainer::GetPatchName(int program) {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetProgramName(program) : CString();
}

void CContainer::OnProgramListChanged() {
    NotifyProgramsChanged();
    NotifyProgramNameParameter();
}

// Renames the current program and announces changed contents; unlike SetProgramNameAt, it does not
// notify the program parameters.
void CContainer::SetProgramName(const CString& name) {
    CPatchManager* m = GetPatchManager();
    if (!m) return;
    m->SetProgramName(name, m->GetCurrentProgram());
    NotifyProgramsChanged();
}

CString CContainer::GetProgramName() {
    CPatchManager* m = GetPatchManager();
    return m ? m->GetProgramName(-1) : CString();
}
