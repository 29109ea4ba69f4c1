/*
 * Rebuilds a hosted plug-in's state from a patch archive and keeps the list of parameters it
 * exposes. Serialize loads the library first, then compares it with the stored counts, chunk form
 * and id, and that verdict decides whether stored values and chunks are applied. The archive is a
 * plain sequence with no way to skip ahead, so each section is read in full even when its content
 * is dropped. The document's version selects which sections exist and how they are laid out.
 */
#include "hosting/Ctl_VST_Plugin.h"
#include "hosting/CControlClient_vst2.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QV_IMPLEMENT_SERIAL(Ctl_VST_Plugin, CUG_with_patches, 1)

namespace {

constexpr int vst_first_version_with_module_part = 50;
constexpr int vst_first_version_with_plugin_id = 55;
// From this version one chunk holds the whole bank; before it, a chunk follows each program's
// name.
constexpr int vst_first_version_with_bank_chunk = 39;
constexpr int vst_first_version_with_controllers = 42;
// Versions 42 to 63 store the controller words too, but they are read and dropped.
constexpr int vst_first_version_with_controller_words = 64;
constexpr int vst_first_version_without_quirks = 43;

// Throws the archive's end-of-file unless count elements of element_bytes
// can follow; a negative count never can.
void vst_ensure(CArchive& ar, int64_t count, uint64_t element_bytes) {
    if (count < 0) ar.EnsureAvailable(std::numeric_limits<uint64_t>::max());
    const auto n = static_cast<uint64_t>(count);
    // The product would wrap to a small number and pass the check, so it is replaced by a demand
    // no archive can meet.
    if (element_bytes != 0 && n > std::numeric_limits<uint64_t>::max() / element_bytes)
        ar.EnsureAvailable(std::numeric_limits<uint64_t>::max());
    ar.EnsureAvailable(n, element_bytes);
}

// A stored block of size bytes (none for a size of 0 or less).
std::vector<uint8_t> vst_read_block(CArchive& ar, int32_t size) {
    std::vector<uint8_t> block;
    if (size <= 0) return block;
    // Checked before the resize, so a damaged size cannot cause a huge allocation.
    vst_ensure(ar, size, 1);
    block.resize(static_cast<size_t>(size));
    ar.Read(block.data(), block.size());
    return block;
}

} // namespace

// What the patch says of the programs, and whether it may be applied.
struct Ctl_VST_Plugin::stored_programs {
    // A chunk_flag of 0 means parameter values follow each name and 1 means chunks; with another
    // number only the names are read.
    int32_t chunk_flag = 0, params = 0, programs = 0, current = 0;
    bool apply = false;
};

Ctl_VST_Plugin::Ctl_VST_Plugin(Module_Info* type)
    : CUG_with_patches(type), hasOwnerDrawn(static_cast<CDocOb*>(this), true), wrapper_(this) {}

Ctl_VST_Plugin::~Ctl_VST_Plugin() {
    // The view holds the client, which may outlive this module, so it must let go of the wrapper
    // before the wrapper is closed and unloaded.
    if (editor_client_) editor_client_->ForgetWrapper();
    CancelIdle();
    wrapper_.CloseEditor();
    wrapper_.Unload();
    delete_exposed();
}

void Ctl_VST_Plugin::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "modules are only read");
    const int v = document_file_version();
    if (v >= vst_first_version_with_module_part) CUG_with_patches::Serialize(ar);
    else take_own_type();
    CString name;
    ar >> name;
    int32_t stored_id = 0;
    // Older patches store a path, of which only the file name is used. They have no id, and
    // stored_id stays 0, which matches every plug-in below.
    if (v < vst_first_version_with_plugin_id) name = file_name_from_path(name);
    else ar >> stored_id;
    // Must come before the counts are compared. A failed load is not an error here: reading goes
    // on without the plug-in.
    ReloadPlugin(name, stored_id);

    stored_programs s;
    ar >> s.chunk_flag >> s.params >> s.programs >> s.current;
    // Every program stores at least its name's length byte.
    vst_ensure(ar, s.programs, 1);
    // Only a negative count is refused here. A large one can be valid in a chunk patch, where no
    // values follow; read_programs checks the size when they do.
    if (s.params < 0) vst_ensure(ar, s.params, 4);
    if (wrapper_.IsLoaded()) {
        const int32_t loaded_id = wrapper_.GetEffect()->uniqueID;
        const bool chunks = (wrapper_.GetFlags() & effFlagsProgramChunks) != 0;
        // A plug-in reporting 0 programs counts as having 1. Ids are compared only when both are
        // known.
        s.apply = std::max(1, wrapper_.GetNumPrograms()) == s.programs && chunks == (s.chunk_flag == 1) &&
                  wrapper_.GetNumParams() == s.params &&
                  !(stored_id != 0 && loaded_id != 0 && stored_id != loaded_id);
    }
    if (v >= vst_first_version_with_bank_chunk && s.chunk_flag == 1) {
        int32_t size = 0;
        ar >> size;
        std::vector<uint8_t> chunk = vst_read_block(ar, size);
        if (s.apply && !chunk.empty()) wrapper_.SetChunk(chunk.data(), size, false);
    }
    read_programs(ar, s);
    if (v >= vst_first_version_with_controllers) read_controllers(ar);
    if (v < vst_first_version_without_quirks) ApplyPluginQuirks();
    if (wrapper_.IsLoaded())
        wrapper_.SetProgram(std::clamp(s.current, 0, std::max(0, wrapper_.GetNumPrograms() - 1)));
}

// Older patches store no module record: the module is its type's, with a
// plug for each pin.
void Ctl_VST_Plugin::take_own_type() {
    Module_Info* type = ModuleRegistry::Instance().LookupModule("VST Plugin");
    // A module that already has a type keeps it and its plugs.
    if (!type || GetModuleType()) return;
    SetModuleType(type);
    SetTitle(type->GetName());
    const InterfaceObjectArray& pins = type->GetPinList();
    for (size_t i = 0; i < pins.size(); ++i)
        if (CPlug2* p = CreatePlug(static_cast<int>(i), pins[i])) InsertPlugSorted(p);
}

void Ctl_VST_Plugin::read_programs(CArchive& ar, stored_programs& s) {
    const int v = document_file_version();
    const bool loaded = wrapper_.IsLoaded();
    const int own_programs = loaded ? wrapper_.GetNumPrograms() : 0;
    std::vector<float> values;
    if (s.chunk_flag == 0 && s.programs > 0) {
        vst_ensure(ar, s.params, 4);
        // Each program needs a length byte and 4 bytes per value: 100 parameters make 401 bytes.
        // The line above has already refused a negative count, which would wrap here.
        vst_ensure(ar, s.programs, 4 * static_cast<uint64_t>(s.params) + 1);
        values.resize(static_cast<size_t>(s.params));
    }
    for (int32_t p = 0; p < s.programs; ++p) {
        CString name;
        ar >> name;
        // A name the program has already is left alone: the rename would
        // go through the current program, which a plug-in may switch late.
        if (loaded && p < own_programs && wrapper_.GetProgramNameAt(p) != name) {
            wrapper_.SetProgram(p);
            wrapper_.SetProgramName(name);
        }
        if (s.chunk_flag == 0) {
            // Read before the test below, so the next name is found in its place even when the
            // values are dropped.
            for (float& x : values) ar >> x;
            if (!s.apply || p >= own_programs) continue;
            for (int32_t i = 0; i < s.params; ++i)
                if (std::isfinite(values[static_cast<size_t>(i)]))
                    SetParameter(i, std::clamp(values[static_cast<size_t>(i)], 0.0f, 1.0f));
        } else if (s.chunk_flag == 1 && v < vst_first_version_with_bank_chunk) {
            int32_t size = 0;
            ar >> size;
            std::vector<uint8_t> chunk = vst_read_block(ar, size);
            if (s.apply && !chunk.empty()) wrapper_.SetChunk(chunk.data(), size, false);
        }
    }
}

void Ctl_VST_Plugin::read_controllers(CArchive& ar) {
    int32_t count = 0;
    ar >> count;
    vst_ensure(ar, count, 4);
    for (int32_t i = 0; i < count; ++i) {
        int32_t word = 0;
        ar >> word;
        // The word has been read by now, so skipping it keeps the archive in step. The same holds
        // for words beyond the exposed list.
        if (document_file_version() < vst_first_version_with_controller_words) continue;
        if (i >= GetExposedParameterCount()) continue;
        if (parameter_vst* p = GetExposedParameter(i)) {
            // The upper half is the controller, signed, and the lower half the NRPN: 0x00070123
            // gives 7 and 291, and an upper half of 0xFFFF gives -1.
            p->SetMidiControllerId(static_cast<int16_t>(static_cast<uint32_t>(word) >> 16));
            p->SetNrpn(static_cast<int>(static_cast<uint32_t>(word) & 0xFFFFu));
        }
    }
}

void Ctl_VST_Plugin::delete_exposed() {
    std::vector<generic_parameter*> gone;
    // The list is emptied before anything is deleted, so code reached from a destructor finds no
    // dangling entries.
    gone.swap(exposed_);
    for (size_t i = gone.size(); i-- > 0;) delete gone[i];
}

void Ctl_VST_Plugin::make_exposed() {
    delete_exposed();
    const int k = wrapper_.GetNumParams();
    // Entry i belongs to parameter i, so a hidden parameter leaves a null entry instead of moving
    // the later ones up. The two extra entries follow at k and k + 1.
    exposed_.assign(static_cast<size_t>(k) + 2, nullptr);
    for (int i = 0; i < k; ++i) {
        const CString name = wrapper_.GetParameterName(i);
        // The first 33 are always shown; later ones only when named.
        if (name == "invalid index" || (name.IsEmpty() && i > 32)) continue;
        exposed_[static_cast<size_t>(i)] = new parameter_vst(this, i);
    }
    exposed_[static_cast<size_t>(k)] = new parameter_vst_xtra(this, 1);
    exposed_[static_cast<size_t>(k) + 1] = new parameter_vst_xtra(this, 0);
}

// The cast gives null for the two program entries at the end as well as for hidden parameters, so
// callers must test the result.
parameter_vst* Ctl_VST_Plugin::GetExposedParameter(int index) const {
    if (index < 0 || index >= GetExposedParameterCount()) return nullptr;
    return dynamic_cast<parameter_vst*>(exposed_[static_cast<size_t>(index)]);
}

// Unlike GetExposedParameter, this also returns the two program entries.
generic_parameter* Ctl_VST_Plugin::GetParameterSlot(int index) const {
    if (index < 0 || index >= GetExposedParameterCount()) return nullptr;
    return exposed_[static_cast<size_t>(index)];
}
