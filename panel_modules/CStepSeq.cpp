/*
 * Reads an early step sequencer record into plain tables and then hands them to a newly made
 * CStepSeq2. Serialize must have run first, as ToStepSequencer copies whatever the tables hold.
 * The old object is only read during the conversion, and the caller receives the new one.
 */
#include "panel_modules/CStepSeq.h"

#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "panel_modules/sequencer_records.h"

#include <algorithm>

QV_IMPLEMENT_SERIAL(CStepSeq, CUG, 1)

namespace {
constexpr int version_with_extra_word = 14;
} // namespace

CStepSeq::CStepSeq(Module_Info* type) : CUG(type) {
    std::fill(std::begin(song_), std::end(song_), -1);
}

CRect CStepSeq::GetRect(int view_kind) {
    return view_kind == VIEW_PANEL ? panel_rect_ : CUG::GetRect(view_kind);
}

void CStepSeq::SetRect(int view_kind, const CRect& r) {
    if (view_kind == VIEW_PANEL)
        panel_rect_ = r;
    else
        CUG::SetRect(view_kind, r);
}

void CStepSeq::Serialize(CArchive& ar) {
    using namespace sequencer_records;
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::genericException, "sequencers are only read");
    CUG::Serialize(ar);
    const int v = document_file_version();
    ar >> panel_rect_.left >> panel_rect_.top >> panel_rect_.right >> panel_rect_.bottom;
    // Four 4-byte words make 16; the extra word of version 14 makes 20.
    const uint64_t step_bytes = v == version_with_extra_word ? 20 : 16;
    // Patterns the document does not hold keep their initial counts, 8 for pattern 0 and 0 for the
    // others.
    const int32_t n = read_count(ar, 4);
    // Stored as read; TakeOldState replaces a value that is not finite during conversion.
    ar >> tempo_;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t count = read_count(ar, step_bytes);
        if (p < patterns) counts_[p] = held_step_count(count);
        // Runs over the stored count, not the held one, so that reading stops exactly at the next
        // pattern.
        for (int32_t i = 0; i < count; ++i) {
            step_record s;
            s.note = step_record::held_note(read_int(ar));
            s.velocity = step_record::held_level(read_int(ar));
            s.modulation = step_record::held_level(read_int(ar));
            s.reserved = read_int(ar);
            if (v == version_with_extra_word) read_int(ar);
            if (p < patterns && i < steps) steps_[p][i] = s; // the rest is read past
        }
    }
    song_mode_ = read_int(ar) != 0;
    const int32_t entries = read_count(ar, 4);
    for (int32_t i = 0; i < entries; ++i) {
        const int32_t entry = read_int(ar);
        if (i < CPattSeq::song_length) song_[i] = held_pattern(entry);
    }
    if (!GetModuleType()) SetModuleType(ModuleRegistry::Instance().LookupModule("Step Sequencer"));
}

CDocOb* CStepSeq::ToStepSequencer(CDocOb* old) {
    const auto* seq = dynamic_cast<const CStepSeq*>(old);
    if (!seq) return nullptr;
    CDocOb* made = ModuleRegistry::Instance().CreateDocObject("Step Sequencer");
    auto* step = dynamic_cast<CStepSeq2*>(made);
    if (!step) {
        // An object of another class is of no use here and is still owned by this function;
        // deleting null does nothing.
        delete made;
        return nullptr;
    }
    step->TakeOldPatterns(seq->counts_, seq->steps_, seq->song_, seq->tempo_, seq->song_mode_);
    return step;
}
