// The patch-memory stream of a container: program names, the container's
// parameter values per program and the patch parameters' program data. It
// is the host's state chunk and the body of bank and program files.
//
// Stream written (tag 852172), all little-endian:
//   int32 tag, int32 N (parameters in the container's list L), int32 M
//   (patch parameters), N x int32 identity, M x int32 key (ascending),
//   int32 C (128 for a bank, 1 for a preset), C x text program name,
//   N x C x text value, M x (int32 UI type id, int32 count, count values).
//
// The reader also takes four older tags (see accepted below). It reads the
// whole stream, checking every count against the bytes left and every name
// for control characters, before it changes anything; bytes after the
// stream are ignored. Keys of a chunk from an older build, which drew them
// at random, are found again (older_build_keys.h).

#include "document/CPatchManager.h"
#include "document/PatchParameter.h"
#include "document/generic_parameter.h"
#include "document/patch_program_container.h"
#include "document/persistance_registry.h"
#include "framework/CArchive.h"
#include "framework/message_box.h"
#include "framework/number_text.h"
#include "engine/InterfaceObject.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

enum : int32_t {
    tag_positions = 852154,  // identities read but unused: matched by position
    tag_identities = 852170, // matched by identity; no patch parameters
    tag_untyped = 852171,    // patch-parameter records without type ids
    tag_current = 852172,    // what the writer writes
    tag_names = 852218,      // matched by name
};

bool accepted(int32_t tag) {
    return tag == tag_positions || tag == tag_identities || tag == tag_untyped || tag == tag_current ||
           tag == tag_names;
}

bool has_patch_parameters(int32_t tag) {
    return tag == tag_untyped || tag == tag_current;
}

// The smallest a stored container parameter can be: an int32 identity (a
// name takes at least its one-byte length).
constexpr uint64_t min_identity_bytes(int32_t tag) {
    return tag == tag_names ? 1 : 4;
}

int32_t read_count(CArchive& ar, uint64_t min_element_bytes, const char* what) {
    int32_t n = 0;
    ar >> n;
    if (n < 0) throw CArchiveException(CArchiveException::badIndex, CString::Formatted("%s %d", what, n));
    ar.EnsureAvailable(static_cast<uint64_t>(n), min_element_bytes);
    return n;
}

struct stored_record {
    int32_t key = 0;
    PatchParameter_base* target = nullptr; // the manager's parameter with the key, if any
    std::unique_ptr<program_values> values;
};

// Everything a stream holds, read before anything is applied.
struct stored_stream {
    int32_t tag = 0;
    std::vector<int32_t> identities;
    std::vector<CString> names; // tag 852218
    std::vector<int32_t> keys;
    int32_t program_count = 0;
    std::vector<CString> program_names;      // the first 128 at most
    std::vector<std::vector<CString>> texts; // per stored parameter, the first 128 at most
    std::vector<stored_record> records;
    bool stopped_at_unknown_key = false;
};

enum class text_kind { value, name };

// Names are shown in hosts' program lists: no writer puts a control
// character in one, and bytes that are not a stream read as names hold some.
void check_name(const CString& name) {
    for (char c : name.view())
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw CArchiveException(CArchiveException::genericException, "a name holds a control character");
}

void read_texts(CArchive& ar, int32_t count, size_t keep, std::vector<CString>& out,
                text_kind kind = text_kind::value) {
    out.reserve(std::min(static_cast<size_t>(count), keep));
    for (int32_t i = 0; i < count; ++i) {
        CString t;
        ar >> t;
        if (kind == text_kind::name) check_name(t);
        if (out.size() < keep) out.push_back(std::move(t));
    }
}

// Throws the archive's exception when the stream is damaged or cut.
std::optional<stored_stream> read_stream(CArchive& ar, const CPatchManager& manager, bool preset) {
    stored_stream s;
    ar >> s.tag;
    if (!accepted(s.tag)) return std::nullopt;
    const int32_t n = read_count(ar, min_identity_bytes(s.tag), "parameter count");
    const int32_t m = has_patch_parameters(s.tag) ? read_count(ar, 4, "patch parameter count") : 0;
    if (s.tag == tag_names) {
        read_texts(ar, n, static_cast<size_t>(n), s.names, text_kind::name);
    } else {
        ar.EnsureAvailable(static_cast<uint64_t>(n) + static_cast<uint64_t>(m), 4);
        s.identities.resize(static_cast<size_t>(n));
        for (int32_t& id : s.identities) ar >> id;
        s.keys.resize(static_cast<size_t>(m));
        for (int32_t& k : s.keys) ar >> k;
    }
    // Names and texts follow, one text per program each: at least one byte
    // per program for the names and for every parameter.
    s.program_count = read_count(ar, static_cast<uint64_t>(n) + 1, "program count");
    const size_t keep = preset ? 1 : CPatchManager::program_count;
    read_texts(ar, s.program_count, keep, s.program_names, text_kind::name);
    s.texts.resize(static_cast<size_t>(n));
    for (auto& t : s.texts) read_texts(ar, s.program_count, keep, t);
    const std::map<int32_t, PatchParameter_base*> older = manager.OlderBuildKeys(s.keys);
    for (int32_t k : s.keys) {
        stored_record r;
        r.key = k;
        r.target = manager.FindByKey(k);
        if (!r.target && older.count(k)) r.target = older.at(k);
        if (s.tag == tag_current) {
            int32_t type = 0;
            ar >> type;
            // A record of another type than the parameter's is read as its
            // own type, so the records after it stay aligned, and dropped.
            std::unique_ptr<PatchParameter_base> reader;
            const PatchParameter_base* as = r.target;
            if (!as || as->GetTypeId() != type) {
                reader.reset(create_ui_patch_parameter(type));
                if (!reader)
                    throw CArchiveException(CArchiveException::badClass,
                                            CString::Formatted("unknown patch parameter type %d", type));
                as = reader.get();
                if (r.target && r.target->GetTypeId() != type) r.target = nullptr;
            }
            r.values = as->ReadProgramValues(ar);
        } else if (r.target) {
            r.values = r.target->ReadProgramValues(ar);
        } else {
            // No type id and no parameter to take it from: the length of
            // this record, and so everything after it, is unknown.
            s.stopped_at_unknown_key = true;
            break;
        }
        s.records.push_back(std::move(r));
    }
    // Whatever follows the stream is not read: hosts may pad a chunk.
    return s;
}

bool matches_stored(const stored_stream& s, size_t j, generic_parameter* candidate) {
    switch (s.tag) {
    case tag_positions:
        return true;
    case tag_names:
        return candidate->GetName() == s.names[j];
    default:
        return candidate->GetParameterId() == s.identities[j];
    }
}

// The container's parameter each stored one goes to (none when it has no
// counterpart): the entry after the previous match is tried first, then the
// list from its start. Answers whether one had none.
bool match_stored(const stored_stream& s, const std::vector<generic_parameter*>& list,
                  std::vector<generic_parameter*>& matches) {
    matches.assign(s.texts.size(), nullptr);
    size_t cursor = 0;
    bool unmatched = false;
    for (size_t j = 0; j < s.texts.size(); ++j) {
        if (!list.empty()) {
            if (cursor >= list.size()) cursor = 0;
            generic_parameter* candidate = list[cursor++];
            if (matches_stored(s, j, candidate)) {
                matches[j] = candidate;
            } else {
                for (size_t k = 0; k < list.size(); ++k) {
                    if (!matches_stored(s, j, list[k])) continue;
                    matches[j] = list[k];
                    cursor = k + 1;
                    break;
                }
            }
        }
        if (!matches[j]) unmatched = true;
    }
    return unmatched;
}

// A number text a numeric parameter takes must read as a finite number.
bool finite_for(generic_parameter* p, const CString& text) {
    switch (p->GetDatatype()) {
    case DT_FLOAT:
    case DT_DOUBLE:
    case DT_AUDIO:
        return std::isfinite(qv::parse_double(text.c_str()));
    default:
        return true;
    }
}

void apply_text(generic_parameter* p, int program, const CString& text) {
    if (auto* slots = dynamic_cast<program_slot_texts*>(p))
        slots->SetSlotText(program, text);
    else
        p->SetValueText(text);
}

void report_damaged() {
    qv::message_box("The program data could not be loaded: it is damaged or incomplete.", "Corvalune",
                    qv::MB_OK);
}

} // namespace

void CPatchManager::WritePatchMemory(patch_program_container* container, CArchive& ar,
                                     bool current_program_only) {
    std::vector<generic_parameter*> list;
    if (container) container->CollectSortedParameters(list);
    ar << static_cast<int32_t>(tag_current);
    ar << static_cast<int32_t>(list.size()) << static_cast<int32_t>(params_.size());
    for (generic_parameter* p : list) ar << static_cast<int32_t>(p->GetParameterId());
    for (const auto& e : params_) ar << e.first;
    const int first = current_program_only ? current_ : 0;
    const int last = current_program_only ? current_ : program_count - 1;
    ar << static_cast<int32_t>(last - first + 1);
    for (int i = first; i <= last; ++i) ar << GetProgramName(i);
    for (generic_parameter* p : list) {
        auto* slots = dynamic_cast<program_slot_texts*>(p);
        const CString current = slots ? CString() : p->GetValueText();
        for (int i = first; i <= last; ++i) ar << (slots ? slots->GetStoredSlotText(i) : current);
    }
    for (const auto& e : params_) {
        ar << static_cast<int32_t>(e.second->GetTypeId());
        e.second->WriteProgramValues(ar, first, last);
    }
}

bool CPatchManager::CheckPatchMemory(patch_program_container* container, CArchive& ar,
                                     bool current_program_only) {
    return ReadPatchMemory(container, ar, current_program_only, false);
}

bool CPatchManager::ReadPatchMemory(patch_program_container* container, CArchive& ar,
                                    bool current_program_only, bool apply) {
    std::optional<stored_stream> stored;
    try {
        stored = read_stream(ar, *this, current_program_only);
    } catch (const CArchiveException&) {
        report_damaged();
        return false;
    }
    if (!stored) return true;
    const stored_stream& s = *stored;

    // The programs the stored values go to: the current one for a preset
    // (only the first stored program is used), 0.. for a bank.
    const int first = current_program_only ? current_ : 0;
    const int last = current_program_only
                         ? current_
                         : std::min(static_cast<int>(s.program_names.size()), program_count) - 1;

    // Which stored parameter goes to which of the container's, and whether
    // every value it takes is a number, before anything changes.
    std::vector<generic_parameter*> list;
    if (container) container->CollectSortedParameters(list);
    std::vector<generic_parameter*> matches;
    const bool unmatched = match_stored(s, list, matches);
    for (size_t j = 0; j < matches.size(); ++j)
        for (const CString& t : s.texts[j])
            if (matches[j] && !finite_for(matches[j], t)) {
                report_damaged();
                return false;
            }
    if (!apply) return true;

    for (int i = first; i <= last; ++i) {
        const size_t at = static_cast<size_t>(i - first);
        if (at < s.program_names.size()) SetProgramName(s.program_names[at], i);
    }
    for (size_t j = 0; j < s.texts.size(); ++j) {
        if (!matches[j]) continue;
        const std::vector<CString>& texts = s.texts[j];
        for (int i = first; i <= last; ++i) {
            const size_t at = static_cast<size_t>(i - first);
            if (at < texts.size()) apply_text(matches[j], i, texts[at]);
        }
    }
    if (unmatched) qv::message_box("Some parameters could not be loaded", "Corvalune", qv::MB_OK);

    for (const stored_record& r : s.records)
        if (r.target && r.values) r.target->ApplyProgramValues(*r.values, first, last, current_program_only);
    if (s.stopped_at_unknown_key)
        qv::message_box("Some parameters could not be loaded (older file version)", "Corvalune", qv::MB_OK);
    return true;
}
