/*
 * Loads a SoundFont 2 file into record arrays and answers lookups on them. Load gets the records
 * through shared_soundfont_records when the file has an identity and reads them directly
 * otherwise; read_records has CRiffFile fetch the arrays, reads the samples itself, then runs the
 * structure checks. The lookups index the raw records through data_ with little checking of their
 * own, so they depend on those checks having passed. A refused file leaves the bank empty with the
 * reason in load_error_.
 */
#include "modules/soundfont/SoundFontBank.h"

#include "modules/soundfont/CRiffFile.h"

#include "engine/byte_order.h"
#include "framework/CFile.h"
#include "framework/input_bounds.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {
// Record sizes and the fields read, at their offsets in the standard's layouts.
constexpr uint32_t record_sizes[] = {2, 38, 4, 10, 4, 22, 4, 10, 4, 46};
// Byte offsets inside one record; in both header kinds a 20-byte name comes first.
constexpr int phdr_preset = 20, phdr_bank = 22, phdr_bag = 24;
constexpr int inst_bag = 20;
constexpr int gen_operator = 0, gen_amount = 2;

// A bank's largest preset: beyond it a file is refused rather than given
// a zone list of unbounded size.
constexpr uint64_t max_preset_zones = 16384;
} // namespace

// data_ points at the empty record set and not at null, because the accessors dereference it
// without a check.
SoundFontBank::SoundFontBank() : data_(soundfont_records::empty()) {
    zones_.reserve(16);
}

SoundFontBank::~SoundFontBank() {
    FreeChunks();
}

void SoundFontBank::Release() {
    // The bank may be gone after this call, so the caller must not touch it again. The count
    // starts at 0, so a holder has to call AddRef before its Release can delete anything.
    if (DropReference()) delete this;
}

void SoundFontBank::FreeChunks() {
    // Clearing keeps the vector's capacity, so the list can be refilled to its former size without
    // allocating.
    zones_.clear();
    data_ = soundfont_records::empty(); // the last bank of a file frees its records
}

// Returns true, the failure value of Load and read_records, so they can return it directly; the
// checks, which return true when all is well, negate it.
bool SoundFontBank::refuse(const char* why) {
    load_error_ = why;
    FreeChunks();
    return true;
}

bool SoundFontBank::Load(CFile& file) {
    FreeChunks();
    load_error_ = CString();
    too_large_ = false;
    file_identity id;
    if (file.GetIdentity(id)) {
        // The callback returns null when reading fails, and read_records has by then stored the
        // reason through refuse. On success it returns the data_ that read_records has just set.
        std::shared_ptr<const soundfont_records> shared =
            shared_soundfont_records(id, [&]() { return read_records(file) ? nullptr : data_; });
        if (!shared) return true;
        data_ = std::move(shared);
    } else if (read_records(file)) {
        return true;
    }
    // Each channel holds one preset's zones at most, so 16 times the
    // largest preset's zones is all the list will ever need.
    zones_.reserve(16 * std::max<uint64_t>(data_->largest_preset_zones, 1));
    return false;
}

bool SoundFontBank::read_records(CFile& file) {
    auto fresh = std::make_shared<soundfont_records>();
    CRiffFile riff;
    uint32_t form = 0;
    if (riff.Open(file, form))
        return refuse(riff.Problem().IsEmpty() ? "not a SoundFont 2 bank (no RIFF form)" : riff.Problem().c_str());
    if (form != fourcc_le("sfbk")) return refuse("not a SoundFont 2 bank (a RIFF form of another kind)");
    static const char* const names[][3] = {
        {"Sample Data", "sdta", "smpl"},          {"Preset Headers", "pdta", "phdr"},
        {"Preset Bag Headers", "pdta", "pbag"},   {"Preset Layer Modulators", "pdta", "pmod"},
        {"Preset Layers", "pdta", "pgen"},        {"Instruments", "pdta", "inst"},
        {"Inst Splits", "pdta", "ibag"},          {"Inst Split Modulators", "pdta", "imod"},
        {"Inst Split Split Gens", "pdta", "igen"}, {"Sample Headers", "pdta", "shdr"},
    };
    // The sample data is only located: it is read below with its guard words.
    uint32_t sample_offset = 0;
    // The table of names and record_sizes are both indexed by the record enum, so the three must
    // keep the same order. The sample chunk has no destination, so it does not count towards the
    // read limit; its record size of 2 makes its count a number of 16-bit words.
    for (int k = 0; k < RECORD_KINDS; ++k)
        riff.AddMatch({names[k][0], names[k][1], names[k][2], k == SMPL ? nullptr : &fresh->records[k],
                       &fresh->count[k], record_sizes[k], k == SMPL ? &sample_offset : nullptr});
    riff.SetReadLimit(qv::max_soundfont_record_bytes);
    if (riff.ReadChunks()) {
        too_large_ = riff.ReadTooLarge();
        return refuse(riff.Problem().c_str());
    }
    // Widened before doubling, since a 32-bit product could wrap and slip under the limit.
    const uint64_t sample_bytes = uint64_t(fresh->count[SMPL]) * 2;
    if (sample_bytes > qv::max_soundfont_sample_bytes) {
        too_large_ = true;
        return refuse(CString::Formatted("%llu bytes of sample data, above the limit of %llu bytes",
                                         static_cast<unsigned long long>(sample_bytes),
                                         static_cast<unsigned long long>(qv::max_soundfont_sample_bytes))
                          .c_str());
    }
    if (!read_samples(file, sample_offset, *fresh))
        return refuse("damaged at chunk 'smpl': the sample data cannot be read");
    data_ = fresh; // the checks read it; it is shared only once they pass
    // The order matters: count_preset_zones follows bag and instrument indices without checking
    // them, which holds only after check_structure has passed. A failure in either has already
    // reset data_ through refuse.
    return !check_structure() || !count_preset_zones(*fresh);
}

// Lays out guard words, samples, guard words in one buffer: with 8 guard words and 1000 samples it
// takes 2032 bytes, and the samples fill words 8 to 1007. The buffer moves into the records only
// at the end, so a failed read leaves them without it.
bool SoundFontBank::read_samples(CFile& file, uint32_t offset, soundfont_records& into) {
    const uint64_t words = into.count[SMPL];
    // The read writes every word between the guards, so the store is not
    // cleared first (clearing took most of a large bank's load).
    qv::large_buffer store((words + 2 * guard_words) * sizeof(int16_t));
    if (!store) return false;
    auto* data = static_cast<int16_t*>(store.data());
    std::fill_n(data, guard_words, int16_t(0));
    std::fill_n(data + guard_words + words, guard_words, int16_t(0));
    // A bank without samples skips the file access and still gets its two guards.
    if (words > 0) {
        try {
            if (file.Seek(offset, CFile::begin) != offset) return false;
            if (file.Read(data + guard_words, words * 2) != words * 2) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    if constexpr (std::endian::native == std::endian::big) {
        auto* bytes = reinterpret_cast<uint8_t*>(data + guard_words);
        // Converts in place: each word is read from its own two bytes before being overwritten, so
        // no other word is disturbed.
        for (uint64_t i = 0; i < words; ++i) data[guard_words + i] = read_le16s(bytes + 2 * i);
    }
    into.samples = std::move(store);
    return true;
}

// The index is not checked here; callers must keep it below the kind's count.
const uint8_t* SoundFontBank::record_at(record kind, uint32_t index) const {
    return data_->records[kind] + uint64_t(index) * record_sizes[kind];
}

// Meant for PHDR and INST only, as every kind but PHDR is read at the instrument offset.
uint16_t SoundFontBank::header_bag(record headers, uint32_t index) const {
    return read_le16(record_at(headers, index) + (headers == PHDR ? phdr_bag : inst_bag));
}

uint16_t SoundFontBank::bag_generator(record bags, uint32_t index) const {
    return read_le16(record_at(bags, index));
}

// Headers' bag indices, then the bags' generator indices: not decreasing and
// inside their arrays, so every zone's generators lie in the generators.
// The kind at fault, or RECORD_KINDS when none is.
SoundFontBank::record SoundFontBank::check_bags(record headers, record bags, record gens) const {
    const uint32_t n = data_->count[headers];
    // A header's zones run from its own bag index up to the next header's, so a decrease would
    // give a negative range. Writing the bound as i + 1 < n also keeps an empty array from
    // wrapping.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (header_bag(headers, i) > header_bag(headers, i + 1)) return headers;
    // The last header's bag is itself read as the end of a range, so it must exist: with 3 bags,
    // index 2 passes and 3 does not.
    if (n && header_bag(headers, n - 1) >= data_->count[bags]) return headers;
    const uint32_t m = data_->count[bags];
    for (uint32_t j = 0; j + 1 < m; ++j)
        if (bag_generator(bags, j) > bag_generator(bags, j + 1)) return bags;
    // The last bag's generator index is only an exclusive end, so it may equal the count: with 10
    // generators, 10 passes.
    return !m || bag_generator(bags, m - 1) <= data_->count[gens] ? RECORD_KINDS : bags;
}

// Every generator of operator op that a bag reaches names an index below.
bool SoundFontBank::check_indices(record bags, record gens, int op, uint32_t below) const {
    // The last bag's index ends the generators in use. It lies inside the array only once
    // check_bags has passed, which is why check_structure calls that first.
    const uint32_t used = data_->count[bags] ? bag_generator(bags, data_->count[bags] - 1) : 0;
    for (uint32_t g = 0; g < used; ++g) {
        const uint8_t* r = record_at(gens, g);
        if (read_le16(r + gen_operator) == op && read_le16(r + gen_amount) >= below) return false;
    }
    return true;
}

bool SoundFontBank::check_structure() {
    // The last instrument record is terminal: it only ends the range of the one before. Leaving it
    // out means that a valid instrument i always has a record i + 1 to read.
    const uint32_t instruments = data_->count[INST] ? data_->count[INST] - 1 : 0;
    if (const record r = check_bags(PHDR, PBAG, PGEN); r != RECORD_KINDS)
        return !refuse(CString::Formatted("damaged at chunk '%s': the preset zones lie outside the file's zone records",
                                          r == PHDR ? "phdr" : "pbag")
                           .c_str());
    if (!check_indices(PBAG, PGEN, SF_GEN_INSTRUMENT, instruments))
        return !refuse("damaged at chunk 'pgen': a preset names an instrument the file does not hold");
    if (const record r = check_bags(INST, IBAG, IGEN); r != RECORD_KINDS)
        return !refuse(
            CString::Formatted("damaged at chunk '%s': the instrument zones lie outside the file's zone records",
                               r == INST ? "inst" : "ibag")
                .c_str());
    if (!check_indices(IBAG, IGEN, SF_GEN_SAMPLE, uint32_t(SampleCount())))
        return !refuse("damaged at chunk 'igen': an instrument names a sample the file does not hold");
    return true;
}

// The most zones one preset gives a channel; a preset beyond the bound
// refuses the file rather than make a zone list of unbounded size.
bool SoundFontBank::count_preset_zones(soundfont_records& into) {
    uint64_t largest = 0;
    for (int p = 0; p < PresetCount(); ++p) {
        uint64_t zones = 0;
        // Reading preset p + 1 is in bounds because PresetCount leaves out the terminal header.
        const uint32_t last_gen = bag_generator(PBAG, header_bag(PHDR, p + 1));
        for (uint32_t g = bag_generator(PBAG, header_bag(PHDR, p)); g < last_gen; ++g) {
            const uint8_t* r = record_at(PGEN, g);
            if (read_le16(r + gen_operator) != SF_GEN_INSTRUMENT) continue;
            const uint16_t i = read_le16(r + gen_amount);
            // Each instrument a preset names adds all its bags: instruments with bags 10 to 14 and
            // 14 to 20 add 4 and 6, making 10 zones. The difference cannot be negative, as
            // check_bags has refused decreasing indices.
            zones += header_bag(INST, i + 1) - header_bag(INST, i);
        }
        largest = std::max(largest, zones);
    }
    // A preset of exactly 16384 zones still passes. Load then reserves 16 times the largest count,
    // so this bound also caps that reservation at 262144 zones.
    if (largest > max_preset_zones) return !refuse("damaged at chunk 'pgen': a preset has too many zones");
    into.largest_preset_zones = largest;
    return true;
}

SoundFontBank::sample_header SoundFontBank::GetSampleHeader(int index) const {
    sample_header h;
    // An index out of range gives an all-zero header, whose sample rate of 0 marks it as
    // unplayable.
    if (index < 0 || index >= SampleCount()) return h;
    const uint8_t* r = record_at(SHDR, uint32_t(index));
    h.start = read_le32(r + 20);
    h.end = read_le32(r + 24);
    h.loop_start = read_le32(r + 28);
    h.loop_end = read_le32(r + 32);
    h.sample_rate = read_le32(r + 36);
    h.original_pitch = r[40];
    // The byte is signed: 0xFB reads as -5 cents.
    h.pitch_correction = static_cast<int8_t>(r[41]);
    h.sample_link = read_le16(r + 42);
    h.sample_type = read_le16(r + 44);
    return h;
}

SoundFontBank::preset_header SoundFontBank::GetPresetHeader(int index) const {
    preset_header h;
    if (index < 0 || index >= PresetCount()) return h;
    const uint8_t* r = record_at(PHDR, uint32_t(index));
    // The name may fill all 20 bytes without a terminator; the zeroed 21st character of h.name
    // ends it.
    for (int i = 0; i < 20 && r[i]; ++i) h.name[i] = static_cast<char>(r[i]);
    h.preset = read_le16(r + phdr_preset);
    h.bank = read_le16(r + phdr_bank);
    h.bag = read_le16(r + phdr_bag);
    return h;
}

int SoundFontBank::FindPresetHeader(int bank, int preset) const {
    // As a signed byte, 128 to 255 become negative (200 gives -56), and no unsigned 16-bit preset
    // field equals a negative number. The bank is compared as given.
    const int wanted = static_cast<int8_t>(preset);
    for (int p = 0; p < PresetCount(); ++p) {
        const uint8_t* r = record_at(PHDR, uint32_t(p));
        if (read_le16(r + phdr_preset) == wanted && read_le16(r + phdr_bank) == bank) return p;
    }
    return -1;
}

// Empty both for a missing preset and for one stored without a name; FindPresetHeader tells the
// two apart.
CString SoundFontBank::GetPresetName(int bank, int preset) const {
    const int p = FindPresetHeader(bank, preset);
    return p < 0 ? CString() : CString(GetPresetHeader(p).name);
}
