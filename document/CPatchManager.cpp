/*
 * Owns the patch parameters of a container, keyed by number, together with the current program and
 * the program names. Parameters come from Serialize or are made on demand by GetPatchParameter,
 * and both ways pass through AddParameter, which settles the key and takes ownership. InitDsp
 * sends the whole state to a newly built engine; after that, program changes travel both ways as
 * messages, with a selection counter to drop stale ones. Controller assignments that differ from
 * the stored ones are written to and read from a separate block.
 */
#include "document/CPatchManager.h"

#include "document/CPlug2.h"
#include "document/CPlugFeature.h"
#include "document/CUG.h"
#include "document/PatchParameter.h"
#include "document/chunk_blocks.h"
#include "document/document_services.h"
#include "document/document_file_version.h"
#include "document/dsp_patch_manager.h"
#include "document/older_build_keys.h"
#include "document/patch_program_container.h"
#include "document/persistance_registry.h"
#include "engine/InterfaceObject.h"
#include "engine/Module_Info.h"
#include "engine/byte_order.h"
#include "engine/QvAudioMaster.h"
#include "engine/helpers.h"
#include "engine/midi_controllers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ug_container.h"
#include "framework/CArchive.h"
#include "framework/number_text.h"
#include "framework/random.h"

#include <algorithm>
#include <memory>

QV_IMPLEMENT_SERIAL(CPatchManager, CObject, 1)

namespace {

constexpr int last_version_without_parameters = 95310;
// Versions 95311 to 95320 store a parameter count; from 95321 the list ends at a negative type id
// instead.
constexpr int first_version_without_parameter_count = 95321;
// Keys are drawn from 0 to 65535.
constexpr int32_t key_space = 0x10000;

// 32-bit FNV-1a over texts (each with its terminator) and numbers.
struct fnv_hash {
    uint32_t value = 2166136261u;
    void byte(uint8_t b) { value = (value ^ b) * 16777619u; }
    void add(const CString& text) {
        for (char c : text.view()) byte(static_cast<uint8_t>(c));
        // The terminator keeps "ab" followed by "c" apart from "a" followed by "bc".
        byte(0);
    }
    void add(uint32_t n) {
        // Low byte first by shifting, so the hash does not depend on the machine's byte order.
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(n >> (8 * i)));
    }
};

} // namespace

CPatchManager::CPatchManager(patch_program_container* container) : container_(container) {
    build_controller_names();
}

CPatchManager::~CPatchManager() {
    std::map<int32_t, PatchParameter_base*> params;
    // The map is emptied before the parameters are destroyed, so a lookup made during their
    // destruction finds nothing instead of a deleted object.
    params.swap(params_);
    drawn_.clear();
    for (auto& [key, p] : params) delete p;
    names_.clear();
}

int CPatchManager::ClampProgram(int program) {
    return std::clamp(program, 0, program_count - 1);
}

CString CPatchManager::DefaultProgramName(int program) {
    // The number is padded to three places and counts from 1: program 0 is "Patch   1".
    return CString(qv::format_c("Patch %3d", program + 1));
}

void CPatchManager::SetCurrentProgram(int program) {
    program = ClampProgram(program);
    if (program == current_) return;
    current_ = program;
    // While a change that came from the engine is being applied, it is not sent back to it.
    if (!following_engine_)
        if (QvAudioMaster* e = GetDspEngine()) SendCurrentProgram(*e);
    // A parameter may change the map while it is told (a watcher that
    // removes one): walk a snapshot of the keys.
    std::vector<int32_t> keys;
    keys.reserve(params_.size());
    for (const auto& e : params_) keys.push_back(e.first);
    for (int32_t k : keys)
        if (PatchParameter_base* p = FindByKey(k)) p->OnProgramChange(current_);
}

CString CPatchManager::GetProgramName(int program) const {
    // -1 means the current program. A program without a stored name gets the default one, which is
    // not added to the map.
    if (program == -1) program = current_;
    auto it = names_.find(program);
    return it != names_.end() ? it->second : DefaultProgramName(program);
}

void CPatchManager::SetProgramName(const CString& name, int program) {
    if (program == -1) program = current_;
    if (program < 0 || program >= program_count) return;
    names_[program] = name;
}

void CPatchManager::CopyCurrentProgram(int first, int last) {
    for (auto& e : params_) e.second->CopyValue(current_, first, last);
}

// Tries a fixed number of draws, then searches for a gap. The same seed and the same keys in use
// give the same result; -1 means that the whole key space is taken.
int32_t CPatchManager::NewKey(uint32_t seed) const {
    qv::rand15_sequence draws(seed);
    for (int i = 0; i < key_draws; ++i) {
        const int32_t k = draws.next() & 0xFFFF;
        if (!params_.count(k)) return k;
    }
    // The map is ordered: the first gap from 0 is the lowest free key.
    int32_t expected = 0;
    // With keys 0, 1 and 3 in use, expected has reached 2 when the loop meets 3, so 2 is returned.
    // Negative keys sort first and are skipped; keys beyond the space sort last and end the
    // search.
    for (const auto& e : params_) {
        if (e.first < 0) continue;
        if (e.first >= key_space) break;
        if (e.first != expected) return expected;
        ++expected;
    }
    return expected < key_space ? expected : -1;
}

// Builds the seed from the plug's position and name and from the types and titles of the modules
// around it. No address goes in, so the same patch gives the same seed on another run. Changing
// what is hashed here changes the keys drawn for parameters without a usable one.
uint32_t CPatchManager::KeySeed(const PatchParameter_base& p) {
    fnv_hash h;
    CPlug2* plug = p.GetPlug();
    CUG* owner = plug ? plug->GetOwner() : nullptr;
    // Without a module only the parameter's name can tell it apart.
    if (!owner) {
        h.add(p.GetName());
        return h.value;
    }
    const std::vector<CPlug2*>& plugs = owner->GetPlugs();
    h.add(static_cast<uint32_t>(std::find(plugs.begin(), plugs.end(), plug) - plugs.begin()));
    h.add(plug->GetName());
    // The module and the containers around it, innermost first; bounded in
    // case a damaged document links them in a ring.
    CDocOb* d = owner;
    for (int depth = 0; d && depth < 256; ++depth) {
        Module_Info* type = d->GetModuleType();
        h.add(type ? type->GetUniqueId() : CString());
        h.add(d->GetTitle());
        doc_parent* parent = d->GetParent();
        d = parent ? parent->ParentObject() : nullptr;
    }
    return h.value;
}

// Takes ownership even when it fails: if no key is free, p is deleted and must not be used after
// false is returned.
bool CPatchManager::AddParameter(PatchParameter_base* p) {
    if (!p) return false;
    p->SetManager(this);
    int32_t key = p->GetKey();
    // A parameter without a key, or whose key is taken, gets a new one. If two arrive with key 5,
    // the first keeps it and the second is given another and is noted in drawn_.
    if (key < 0 || params_.count(key)) {
        key = NewKey(KeySeed(*p));
        if (key < 0) {
            delete p;
            return false;
        }
        p->SetKey(key);
        // drawn_ keeps the order in which keys were given out, which the map, sorted by key, does
        // not. OlderBuildKeys passes it on.
        drawn_.push_back(p);
    }
    params_.emplace(key, p);
    return true;
}

void CPatchManager::RemoveParameter(const CPlug2* plug) {
    for (auto it = params_.begin(); it != params_.end(); ++it) {
        if (it->second->GetPlug() != plug) continue;
        PatchParameter_base* p = it->second;
        // Both lists forget the parameter before it is deleted. The iterator is invalid from here
        // on, which is why the loop is left at once.
        params_.erase(it);
        std::erase(drawn_, p);
        delete p;
        return;
    }
}

PatchParameter_base* CPatchManager::FindByKey(int32_t key) const {
    auto it = params_.find(key);
    return it == params_.end() ? nullptr : it->second;
}

std::map<int32_t, PatchParameter_base*> CPatchManager::OlderBuildKeys(const std::vector<int32_t>& stored) const {
    return older_build_keys(stored, drawn_, params_, key_draws);
}

// The map is sorted by key, so finding a plug takes a walk over the parameters.
PatchParameter_base* CPatchManager::FindByPlug(const CPlug2* plug) const {
    if (!plug) return nullptr;
    for (const auto& e : params_)
        if (e.second->GetPlug() == plug) return e.second;
    return nullptr;
}

// Finds the plug's parameter or makes one of the matching type, starting from the plug's present
// value text. Datatypes not listed here get no parameter and the answer is none.
PatchParameter_base* CPatchManager::GetPatchParameter(CPlug2* plug) {
    if (!plug) return nullptr;
    PatchParameter_base* p = FindByPlug(plug);
    if (!p) {
        const CString text = plug->GetValueText();
        switch (plug->GetDatatype()) {
        case DT_ENUM:
            p = new PatchParameterEnum(static_cast<short>(qv::parse_long32(text.c_str())));
            break;
        case DT_TEXT:
            p = new PatchParameterText(text);
            break;
        case DT_BOOL:
            p = new PatchParameterBool(qv::parse_long32(text.c_str()) != 0);
            break;
        case DT_FLOAT:
            p = new PatchParameterFloat(static_cast<float>(qv::parse_double(text.c_str())));
            break;
        case DT_INT:
            p = new PatchParameterInt(qv::parse_long32(text.c_str()));
            break;
        default:
            return nullptr;
        }
        if (CUG* owner = plug->GetOwner()) p->SetName(owner->GetTitle());
        // Name and plug must be set before AddParameter, because KeySeed reads them when a key has
        // to be drawn.
        p->SetPlug(plug);
        // On failure AddParameter has already deleted p.
        if (!AddParameter(p)) return nullptr;
    }
    // Done for a parameter that was found as well as for a new one, so it follows the plug's
    // current feature variable.
    p->BindControl(plug->GetFeatureVariable());
    return p;
}

// Leaves at most one parameter waiting for a controller; the others that were waiting go back to
// no controller (-1).
void CPatchManager::EndLearnsBut(const PatchParameter_base* learning) {
    for (const auto& e : params_)
        if (e.second != learning && e.second->GetControllerId() == PatchParameter_base::learn_request)
            e.second->SetControllerId(-1);
}

std::vector<PatchParameter_base*> CPatchManager::CollectHostParameters() const {
    std::vector<PatchParameter_base*> list;
    // The list is in key order, so a parameter's position can shift when one with a lower key is
    // added or removed.
    for (const auto& e : params_)
        if (!e.second->IsPrivate()) list.push_back(e.second);
    return list;
}

QvAudioMaster* CPatchManager::GetDspEngine() const {
    return container_ ? container_->GetPatchEngine() : nullptr;
}

void CPatchManager::InitDsp(ug_container* dsp_container) {
    if (!dsp_container) return;
    QvAudioMaster* e = dsp_container->get_engine();
    if (!e) return;
    // The old DSP-side manager leaves the handle map before the new one
    // registers under the same handle.
    dsp_container->set_patch_manager<dsp_patch_manager>(nullptr);
    dsp_container->set_patch_manager(new dsp_patch_manager(get_handle(), dsp_container));
    // Made now, on the building thread, so no "init" makes one in a block.
    if (!params_.empty()) {
        dsp_container->get_patch_param_setter();
        dsp_container->get_patch_param_watcher();
    }
    // The order of messages is the current program, then for each parameter its "init" followed by
    // its values for the whole bank.
    SendCurrentProgram(*e);
    for (const auto& [key, p] : params_) {
        my_msg_que_output_stream s(e->GetUiQueue(), get_handle(), fourcc("init"));
        // The type id goes first, ahead of what WriteInit adds for that type.
        s.write_int(p->GetDspTypeId());
        p->WriteInit(s);
        s.send();
        p->SendProgramValues(0, program_count - 1);
    }
}

void CPatchManager::SendCurrentProgram(QvAudioMaster& engine) {
    my_msg_que_output_stream s(engine.GetUiQueue(), get_handle(), fourcc("pcur"));
    s.write_int(current_);
    // The counter goes up with each selection sent, so on_message can tell which selection an
    // answer already knew of.
    s.write_int(++selections_);
    s.send();
}

// Needs only the manager's handle and touches no parameter or name; the result tells whether the
// message was sent.
bool CPatchManager::PostProgramChange(QvAudioMaster& engine, qv::msg_handle manager_handle, int program) {
    my_msg_que_output_stream s(engine.GetAutomationQueue(), manager_handle, fourcc("patc"));
    s.write_int(ClampProgram(program));
    return s.send();
}

void CPatchManager::on_message(int32_t id, my_input_stream& s) {
    if (id != fourcc("pat2")) return;
    const int32_t program = s.read_int();
    const int32_t selections = s.read_int();
    if (s.failed() || !container_) return;
    // A program selected here since then is newer than the engine's.
    if (selections != selections_) return;
    // After selections 4 and 5 were sent, a message still carrying 4 has been dropped above. For
    // one that is up to date, this flag stops SetCurrentProgram from sending the program back.
    following_engine_ = 1;
    struct reset {
        uint8_t& f;
        // Clearing the flag in a destructor covers an exception from the container too; a flag
        // left set would silence later program changes.
        ~reset() { f = 0; }
    } done{following_engine_};
    container_->SetCurrentPatch(ClampProgram(program));
}

void CPatchManager::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "the patch manager is only read");
    int32_t current = 0;
    ar >> current;
    current_ = ClampProgram(current);
    int32_t named = 0;
    ar >> named;
    if (named < 0)
        throw CArchiveException(CArchiveException::badIndex,
                                CString::Formatted("program name count %d", named));
    ar.EnsureAvailable(static_cast<uint64_t>(named), 5);
    // If a program number occurs twice, emplace keeps the first name.
    for (int32_t i = 0; i < named; ++i) {
        int32_t program = 0;
        CString name;
        ar >> program >> name;
        // Names of programs outside the bank cannot be selected: dropped.
        if (program >= 0 && program < program_count) names_.emplace(program, name);
    }
    const int v = document_file_version();
    if (v <= last_version_without_parameters) return;
    // A count of 2 brings this to 0 after two parameters. At -1 it is not counted down, so only a
    // negative type id ends the loop.
    int64_t left = -1; // unlimited: the list ends at a negative type id
    if (v < first_version_without_parameter_count) {
        int32_t count = 0;
        ar >> count;
        if (count < 0)
            throw CArchiveException(CArchiveException::badIndex,
                                    CString::Formatted("parameter count %d", count));
        ar.EnsureAvailable(static_cast<uint64_t>(count), 8);
        left = count;
    }
    while (left != 0) {
        int32_t type = 0;
        ar >> type;
        if (type < 0) break;
        // The holder frees the parameter if reading it throws; release then hands it to
        // AddParameter.
        std::unique_ptr<PatchParameter_base> p(create_ui_patch_parameter(type));
        if (!p)
            throw CArchiveException(CArchiveException::badClass,
                                    CString::Formatted("unknown patch parameter type %d", type));
        // Set ahead of Serialize so that the parameter knows its manager while it is being read.
        // AddParameter sets it for parameters made elsewhere.
        p->SetManager(this);
        p->Serialize(ar);
        AddParameter(p.release());
        if (left > 0) --left;
    }
}

// --- blocks after a bank chunk's stream ---------------------------------------------

namespace {

// -1, or a controller, RPN or NRPN as the automator makes them.
bool names_a_controller(int32_t id) {
    if (id == -1) return true;
    // The top byte is the kind and the lower three the number: 0x02000007 is kind 2, number 7, and
    // passes; 0x02000080 has number 128 and fails.
    const uint32_t kind = static_cast<uint32_t>(id) >> 24, number = static_cast<uint32_t>(id) & 0xFFFFFF;
    return (kind == 2 && number <= 127) || ((kind == 3 || kind == 4) && number <= 0x3FFF);
}

void put_int(std::vector<uint8_t>& out, int32_t v) {
    // Low byte first: 258 becomes 2, 1, 0, 0. The unsigned cast gives negative values, such as -1,
    // a plain bit pattern to shift.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

} // namespace

// Writes only the assignments that differ from the stored ones, as a count followed by pairs of
// key and controller id. If none differ, no block is written.
void CPatchManager::WriteChunkBlocks(CArchive& ar) const {
    chunk_block ids{controller_block_tag, {}};
    int32_t count = 0;
    for (const auto& e : params_) {
        int32_t id = e.second->GetControllerId();
        // A request still waiting for a controller is not kept; it is written as no controller.
        if (id == PatchParameter_base::learn_request) id = -1;
        if (id == e.second->GetStoredControllerId()) continue;
        put_int(ids.bytes, e.first);
        put_int(ids.bytes, id);
        ++count;
    }
    if (count == 0) return;
    std::vector<uint8_t> counted;
    put_int(counted, count);
    // The count is known only after the walk, so it is put in front afterwards.
    ids.bytes.insert(ids.bytes.begin(), counted.begin(), counted.end());
    write_chunk_block(ar, ids);
}

void CPatchManager::ReadChunkBlocks(CArchive& ar) {
    ReadChunkBlocks(read_chunk_blocks(ar));
}

void CPatchManager::ReadChunkBlocks(const std::vector<chunk_block>& blocks) {
    for (const chunk_block& b : blocks) {
        if (b.tag != controller_block_tag || b.bytes.size() < 4) continue;
        const auto count = static_cast<int32_t>(read_le32(b.bytes.data()));
        // The size must match the count exactly, as the loop below reads without further checks: a
        // count of 2 needs 4 + 16 = 20 bytes. The sum is done in 64 bits so that a huge count
        // cannot wrap round to a small size.
        if (count < 0 || b.bytes.size() != 4 + 8 * static_cast<uint64_t>(count)) continue;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* entry = b.bytes.data() + 4 + 8 * static_cast<size_t>(i);
            const auto key = static_cast<int32_t>(read_le32(entry));
            const auto id = static_cast<int32_t>(read_le32(entry + 4));
            PatchParameter_base* p = FindByKey(key);
            // An entry with an unknown key or an id outside the allowed ranges is skipped by
            // itself; the rest of the block still counts.
            if (p && names_a_controller(id)) p->SetControllerId(id);
        }
    }
}
