// SoundFont banks written by the tests: zone building from presets and
// instruments, channel selections, the preset checks, and broken files
// that must be refused or have their zones skipped.

#include "modules/soundfont/SoundFontBank.h"
#include "soundfont_bytes_fixture.h"

#include "framework/CFile.h"
#include "tests/shell/shell_fixture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using namespace sf_bytes;

namespace {

// Loads an image; none when the bank refuses it.
std::unique_ptr<SoundFontBank> load(const bytes& image) {
    // Load answers true when it fails, and a refusal must come with a text. The file object is
    // gone when this function returns, and callers often pass a temporary image, so the bank has
    // to work from data of its own.
    auto bank = std::make_unique<SoundFontBank>();
    CMemFile file(image.data(), image.size());
    if (bank->Load(file)) {
        EXPECT_FALSE(bank->LoadError().IsEmpty());
        return nullptr;
    }
    return bank;
}

// Writes little-endian over bytes that are already there and checks no bounds: both `at` and `at +
// 1` must lie inside the chunk. 9 becomes 09 00.
void set16(bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Low half first, as the format stores it: 5000 (0x1388) becomes 88 13 00 00.
void set32(bytes& b, size_t at, uint32_t v) {
    set16(b, at, uint16_t(v));
    set16(b, at + 2, uint16_t(v >> 16));
}

// One constant value through the whole sample, so a test can tell by any word which sample it got.
sample mono(int16_t value, size_t words = 32) {
    sample s;
    s.data.assign(words, value);
    return s;
}
// Puts the sample generator after the given ones, where the format wants it in an instrument zone.
// The number is an index into the bank's samples.
zone plays(uint16_t sample, std::vector<gen> before = {}) {
    before.push_back({SF_GEN_SAMPLE, sample});
    return before;
}
instrument one_zone(zone z) {
    instrument i;
    i.zones.push_back(std::move(z));
    return i;
}
// The name carries the preset number but not the bank, so presets 0:0 and 128:0 are both called
// p0.
preset naming(uint16_t number, uint16_t bank, std::vector<zone> zones) {
    return {"p" + std::to_string(number), number, bank, std::move(zones)};
}

// Builds channel 0 for bank 0 preset 0.
std::unique_ptr<SoundFontBank> built(const bank& b) {
    // Gives null when the file is refused, so callers assert on the result before they use it.
    auto bank = load(b.build());
    if (bank) {
        EXPECT_TRUE(bank->BuildChannelZones(0, 0, 0));
    }
    return bank;
}

} // namespace

TEST(SoundFontBank, NewZoneHoldsTheStandardDefaults) {
    const Jzone z;
    // The ranges 43 and 44 pack two bytes: 0x7F00 is low 0 in the low byte and high 127 in the
    // high byte, the full range. The -1 entries mean that no value was set, which 0 could not say
    // because 0 is a valid key.
    const std::pair<int, int> expected[] = {{0, 0},      {8, 13500},  {21, -12000}, {30, -12000}, {38, -12000},
                                            {43, 0x7F00}, {44, 0x7F00}, {46, -1},    {47, -1},     {53, 0},
                                            {54, 0},     {56, 100},   {58, -1},     {59, 0}};
    for (const auto& [n, value] : expected) EXPECT_EQ(z.GetGenerator(n), value) << "generator " << n;
    EXPECT_EQ(z.channel(), 0);
}

// Building keeps a running base for an instrument. A zone without a sample adds its generators to
// that base and makes no zone; a zone with a sample starts from a copy of it. The base starts
// afresh with each instrument.
TEST(SoundFontBank, GlobalZonesStartTheirInstrumentsLaterZonesAndTheLastGeneratorWins) {
    bank b;
    b.samples = {mono(100)};
    // The first zone gives the base coarse 3 and root 60. The second overrides coarse with 5 and
    // then 7. The third adds fine 9 to the base, so the fourth starts with coarse 3 and fine 9.
    // The empty fifth zone makes nothing.
    instrument first;
    first.zones = {{{SF_GEN_COARSE_TUNE, 3}, {SF_GEN_ROOT_KEY, 60}},
                   plays(0, {{SF_GEN_COARSE_TUNE, 5}, {SF_GEN_COARSE_TUNE, 7}}),
                   {{SF_GEN_FINE_TUNE, 9}}, // no sample: the base of the zones after it
                   plays(0),
                   {}};
    b.instruments = {first, one_zone(plays(0))};
    b.presets = {naming(0, 0, {{{SF_GEN_INSTRUMENT, 0}, {SF_GEN_INSTRUMENT, 1}}})};
    auto bank = built(b);
    ASSERT_TRUE(bank);
    // Generators walk from the last back: instrument 1's zones come first.
    const auto& zones = bank->GetZones();
    // Two zones come from the first instrument and one from the second; the zones without a sample
    // aren't counted.
    ASSERT_EQ(zones.size(), 3u);
    // Instrument 1 shows the defaults, so nothing of instrument 0's base reached it.
    EXPECT_EQ(zones[0].GetGenerator(SF_GEN_ROOT_KEY), -1);
    EXPECT_EQ(zones[0].GetGenerator(SF_GEN_COARSE_TUNE), 0);
    EXPECT_EQ(zones[1].GetGenerator(SF_GEN_COARSE_TUNE), 7);
    EXPECT_EQ(zones[1].GetGenerator(SF_GEN_ROOT_KEY), 60);
    // 3 and not 7: the second zone's override stayed its own and did not change the base.
    EXPECT_EQ(zones[2].GetGenerator(SF_GEN_COARSE_TUNE), 3);
    EXPECT_EQ(zones[2].GetGenerator(SF_GEN_FINE_TUNE), 9);
}

TEST(SoundFontBank, PresetRangesClipOnlyTheZonesOfTheirOwnInstrument) {
    bank b;
    b.samples = {mono(1)};
    b.instruments = {one_zone(plays(0, {range(SF_GEN_KEY_RANGE, 45, 60)})), one_zone(plays(0)), one_zone(plays(0))};
    // The range stands before the instrument in the first zone and after it in the second. It must
    // apply either way, although building walks the generators backwards.
    b.presets = {naming(0, 0,
                        {{range(SF_GEN_KEY_RANGE, 40, 50), {SF_GEN_INSTRUMENT, 0}},
                         {{SF_GEN_INSTRUMENT, 1}, range(SF_GEN_VELOCITY_RANGE, 10, 20)},
                         {{SF_GEN_INSTRUMENT, 2}}})};
    auto bank = built(b);
    ASSERT_TRUE(bank);
    const auto& z = bank->GetZones();
    ASSERT_EQ(z.size(), 3u);
    auto ranges = [](const Jzone& j) {
        return std::vector<int>{j.range_low(SF_GEN_KEY_RANGE), j.range_high(SF_GEN_KEY_RANGE),
                                j.range_low(SF_GEN_VELOCITY_RANGE), j.range_high(SF_GEN_VELOCITY_RANGE)};
    };
    // The preset's 40 to 50 and the instrument's 45 to 60 leave what they share, 45 to 50. The
    // velocity range is untouched.
    EXPECT_EQ(ranges(z[0]), (std::vector<int>{45, 50, 0, 127}));
    EXPECT_EQ(ranges(z[1]), (std::vector<int>{0, 127, 10, 20}));
    // The third preset zone has no ranges and must get the full ones, so the clips of the zones
    // before it did not carry over.
    EXPECT_EQ(ranges(z[2]), (std::vector<int>{0, 127, 0, 127}));
}

TEST(SoundFontBank, OverlappingZonesGiveTheOneBuiltLast) {
    bank b;
    b.samples = {mono(1), mono(2)};
    instrument i;
    // The second zone lies wholly inside the first, which covers every key and velocity, so each
    // hit below shows which of the two won.
    i.zones = {plays(0), plays(1, {range(SF_GEN_KEY_RANGE, 60, 70), range(SF_GEN_VELOCITY_RANGE, 0, 100)})};
    b.instruments = {i};
    b.presets = {naming(0, 0, {{{SF_GEN_INSTRUMENT, 0}}})};
    auto bank = built(b);
    ASSERT_TRUE(bank);
    struct row {
        int channel, key, velocity, sample; // -1: no zone
    } rows[] = {{0, 65, 100, 1}, {0, 60, 0, 1}, {0, 70, 101, 0}, {0, 71, 50, 0}, {1, 65, 50, -1}};
    // Both ends of a range belong to it: key 60 and velocity 100 still find sample 1, while
    // velocity 101 and key 71 fall back to sample 0. Channel 1 was never built and has no zone.
    for (const row& r : rows) {
        const Jzone* z = bank->FindZone(r.channel, r.key, r.velocity);
        EXPECT_EQ(z ? z->GetIndex(SF_GEN_SAMPLE) : -1, r.sample) << r.key << "/" << r.velocity;
    }
}

TEST(SoundFontBank, ChannelSelectionsRebuildOnlyWhenAPresetIsChosen) {
    bank b;
    b.samples = {mono(1), mono(2)};
    b.instruments = {one_zone(plays(0)), one_zone(plays(1))};
    b.presets = {naming(0, 0, {{{SF_GEN_INSTRUMENT, 0}}}), naming(0, 128, {{{SF_GEN_INSTRUMENT, 1}}})};
    auto bank = load(b.build());
    ASSERT_TRUE(bank);
    auto sample_on = [&bank](int channel) {
        const Jzone* z = bank->FindZone(channel, 60, 64);
        return z ? int(z->GetIndex(SF_GEN_SAMPLE)) : -1;
    };
    // 255 stands for no choice, for the preset as for the bank.
    EXPECT_EQ(bank->GetChannelSelection(0).preset, 255);
    EXPECT_EQ(bank->GetChannelSelection(0).bank, 255);
    bank->SetChannelPreset(0, 0); // bank still none
    EXPECT_EQ(sample_on(0), -1);
    // With the preset already chosen, the bank completes the pair and the zones are built at once.
    // Either order of the two calls works.
    bank->SetChannelBank(0, 0);
    EXPECT_EQ(sample_on(0), 0);

    // No preset chosen: a new bank is stored and the zones stay.
    ASSERT_TRUE(bank->BuildChannelZones(3, 0, 0));
    // BuildChannelZones above gave channel 3 zones without choosing a preset for it, so this call
    // has no pair to build from.
    bank->SetChannelBank(3, 128);
    EXPECT_EQ(bank->GetChannelSelection(3).bank, 128);
    EXPECT_EQ(sample_on(3), 0);
    // Now the stored bank 128 takes effect: preset 128:0 plays sample 1.
    bank->SetChannelPreset(3, 0);
    EXPECT_EQ(sample_on(3), 1);
    // A pair the file lacks leaves the channel without zones.
    bank->SetChannelPreset(3, 5);
    EXPECT_EQ(sample_on(3), -1);
    EXPECT_FALSE(bank->BuildChannelZones(3, 128, 255));
    // Channel 0 still has its zone after everything done to channel 3, since a rebuild replaces
    // the zones of one channel.
    EXPECT_EQ(sample_on(0), 0);
    EXPECT_EQ(bank->GetPresetName(128, 0), "p0");
    EXPECT_EQ(bank->GetPresetName(1, 0), "");
}

// Decoys surround the real chunks: a pdta list nested in a foreign list, and a phdr chunk under
// INFO. The real records come in reverse order and ahead of the samples, so a reader can't rely on
// position or on a chunk's name alone.
TEST(SoundFontBank, FindsItsChunksInAnyOrderAndOnlyUnderTheirOwnList) {
    using namespace riff_bytes;
    bank b = simple_bank();
    auto c = b.chunks();
    bytes wrong_phdr = c["phdr"];
    // The preset number follows the 20 bytes of name in a preset record.
    set16(wrong_phdr, 20, 7); // a preset 7 that must not be seen
    std::vector<bytes> pdta;
    for (const char* id : {"shdr", "igen", "imod", "ibag", "inst", "pgen", "pmod", "pbag", "phdr"})
        pdta.push_back(chunk(id, c[id]));
    const bytes image = form("sfbk", {list("xtra", {list("pdta", {chunk("note", {1, 2, 3})})}),
                                      list("pdta", pdta), list("INFO", {chunk("phdr", wrong_phdr)}),
                                      list("sdta", {chunk("sm24", {0, 0}), chunk("smpl", c["smpl"])})});
    auto bank = load(image);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->GetPresetName(0, 0), "Simple");
    EXPECT_EQ(bank->FindPresetHeader(0, 7), -1);
    ASSERT_TRUE(bank->BuildChannelZones(0, 0, 0));
    // The sample data is addressed through the header's start, so this holds only if both the shdr
    // and the smpl chunk were found.
    EXPECT_EQ(bank->GetSampleData()[bank->GetSampleHeader(0).start + 5], 6);
}

namespace {
// A bank on disk: a list holding one chunk of size bytes that are never
// written (a hole the file system reads as zeros without storing them),
// then another list.
void write_with_hole(const std::string& path, const char* list_type, const char* id, uint32_t size,
                     const bytes& other_list) {
    using namespace riff_bytes;
    // The list's size counts its 4-byte type, the 8-byte header of the chunk inside and the
    // chunk's data, but not the list's own 8-byte header, which the form's size adds below.
    const uint32_t list_bytes = 4 + 8 + size;
    bytes head = {'R', 'I', 'F', 'F'};
    riff_bytes::put32(head, 4 + 8 + list_bytes + uint32_t(other_list.size()));
    head.insert(head.end(), {'s', 'f', 'b', 'k', 'L', 'I', 'S', 'T'});
    riff_bytes::put32(head, list_bytes);
    // Takes exactly four characters and leaves the terminator out, so the type and the id must be
    // at least four long.
    head.insert(head.end(), list_type, list_type + 4);
    head.insert(head.end(), id, id + 4);
    riff_bytes::put32(head, size);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    std::fseek(f, long(size), SEEK_CUR);
    // Seeking past the end doesn't lengthen a file; this write does. The other list therefore has
    // to hold something for the hole to exist.
    std::fwrite(other_list.data(), 1, other_list.size(), f);
    std::fclose(f);
}
} // namespace

// The declared sizes alone must lead to the refusal. The limits are 1 GiB for samples and 64 MiB
// for records: 2147483648 is twice the first, and 65 << 20 is 68157440, 1 MiB over the second.
TEST(SoundFontBank, DataBeyondTheBoundsIsRefusedBeforeItIsRead) {
    using namespace riff_bytes;
    auto c = simple_bank().chunks();
    std::vector<bytes> pdta;
    for (const char* id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
        pdta.push_back(chunk(id, c[id]));
    scratch_folder folder;
    // 2 GB of samples: the host would wait minutes for them.
    write_with_hole(folder.file("samples.sf2"), "sdta", "smpl", 2147483648u, list("pdta", pdta));
    // 65 MB of modulators, which nothing reads.
    write_with_hole(folder.file("records.sf2"), "pdta", "pmod", 65u << 20, list("pdta", pdta));
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"samples.sf2", "2147483648 bytes of sample data, above the limit of 1073741824 bytes"},
        {"records.sf2", "68157440 bytes of records, above the limit of 67108864 bytes"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file);
        CFile file;
        // The bank is read from a real file because an image in memory would need the whole 2 GB.
        ASSERT_TRUE(file.Open(folder.file(k.file).c_str(), CFile::modeRead));
        SoundFontBank bank;
        EXPECT_TRUE(bank.Load(file));
        // Sets a file over a limit apart from a damaged one, which leaves this flag false.
        EXPECT_TRUE(bank.LoadTooLarge());
        EXPECT_EQ(bank.LoadError(), k.said);
        // A refused bank must look empty, with no presets left over from a load that stopped
        // partway.
        EXPECT_EQ(bank.PresetCount(), 0);
    }
}

TEST(SoundFontBank, RefusesOtherFormsAndLoadsABankMissingChunks) {
    using namespace riff_bytes;
    EXPECT_FALSE(load(form("WAVE", {chunk("fmt ", bytes(16, 0))})));
    // Three bytes are too few even for the RIFF tag.
    EXPECT_FALSE(load(bytes{'R', 'I', 'F'}));
    // An empty pdta list is enough to load. The bank then has no presets, building a channel
    // reports failure, and a bank number without presets counts as ROM only.
    auto empty = load(form("sfbk", {list("pdta", {})}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->PresetCount(), 0);
    EXPECT_FALSE(empty->BuildChannelZones(0, 0, 0));
    EXPECT_TRUE(empty->IsRomOnlyBank(0));
}

TEST(SoundFontBank, PresetSampleStatesAndRomOnlyBanks) {
    bank b;
    b.samples = {mono(1), mono(2), mono(3)};
    // The type is a set of flags, so ROM and compressed are added to mono and don't replace it.
    // Neither kind has data in the file that the bank can play directly.
    b.samples[1].type = SF_SAMPLE_ROM | SF_SAMPLE_MONO;
    b.samples[2].type = SF_SAMPLE_COMPRESSED | SF_SAMPLE_MONO;
    instrument global_only;
    global_only.zones = {{{SF_GEN_COARSE_TUNE, 1}}};
    b.instruments = {one_zone(plays(0)), one_zone(plays(1)), one_zone(plays(2)), global_only};
    // The preset names its ROM instrument first, the held one in a later zone.
    b.presets = {naming(0, 0, {{{SF_GEN_INSTRUMENT, 1}}, {range(SF_GEN_KEY_RANGE, 0, 9), {SF_GEN_INSTRUMENT, 0}}}),
                 naming(1, 0, {{{SF_GEN_INSTRUMENT, 1}}}), naming(2, 0, {{{SF_GEN_INSTRUMENT, 3}}}),
                 naming(3, 1, {{{SF_GEN_INSTRUMENT, 2}}, {{SF_GEN_INSTRUMENT, 1}}})};
    auto bank = load(b.build());
    ASSERT_TRUE(bank);
    // Each pair is bank and preset, then the expected state: 0 when some sample is held in the
    // file, 2 when the samples named are ROM or compressed, 1 when there is no sample to name or
    // no such preset. Preset 0:0 gives 0 although its ROM instrument comes first, so the search
    // must go on past it.
    const std::pair<int, int> states[][2] = {{{0, 0}, {0, 0}}, {{0, 1}, {2, 0}}, {{0, 2}, {1, 0}},
                                             {{1, 3}, {2, 0}}, {{0, 9}, {1, 0}}};
    for (const auto& s : states)
        EXPECT_EQ(bank->GetPresetSampleState(s[0].first, s[0].second), s[1].first) << s[0].first << ":" << s[0].second;
    // One preset with a held sample is enough to make the bank number playable; bank 7 has no
    // presets at all.
    EXPECT_FALSE(bank->IsRomOnlyBank(0));
    EXPECT_TRUE(bank->IsRomOnlyBank(1));
    EXPECT_TRUE(bank->IsRomOnlyBank(7));
    // A compressed sample's zone stays, to play as a ROM sample does.
    ASSERT_TRUE(bank->BuildChannelZones(0, 1, 3));
    SoundFontBank::zone_play play;
    ASSERT_TRUE(bank->GetZonePlay(*bank->FindZone(0, 60, 60), play));
    EXPECT_TRUE(play.rom);
}

namespace {
// The three ends a file can come to: Load fails, Load succeeds but the damaged zone is left out,
// or the zone is built.
enum bank_outcome { refused, no_zone, zone_kept };
struct broken_row {
    const char* name;
    // Edits the records before the file is put together, so the chunk sizes still fit them.
    // mend_image works on the finished bytes, for damage to the file's own structure.
    std::function<void(std::map<std::string, bytes>&)> mend_chunks; // may be empty
    std::function<bytes(bytes)> mend_image;                         // may be empty
    bank_outcome expected;
    int loop_mode = 0;
    const char* said = nullptr; // refused: the start of its LoadError
};

// Wraps the sdta list in the given number of further lists. The sdta list counts as a level
// itself, so 29 wrappers make 30 levels, which is refused, and 28 make 29, which loads.
bytes nest_samples(int lists) {
    using namespace riff_bytes;
    auto c = simple_bank().chunks();
    bytes sdta = list("sdta", {chunk("smpl", c["smpl"])});
    for (int i = 0; i < lists; ++i) sdta = list("nest", {sdta});
    std::vector<bytes> pdta;
    for (const char* id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
        pdta.push_back(chunk(id, c[id]));
    return form("sfbk", {sdta, list("pdta", pdta)});
}
} // namespace

TEST(SoundFontBank, BrokenFilesAreRefusedOrTheirZonesSkipped) {
    using chunks = std::map<std::string, bytes>;
    // A preset record is 38 bytes: the name in 20, then preset, bank and first bag in 2 each. Byte
    // 24 is thus the preset's first bag, and 38 + 24 is that of the closing record, which marks
    // where the preset's bags end.
    constexpr size_t phdr = 38;
    // The other offsets follow from the record sizes. A bag is 4 bytes and starts with its
    // generator index; a generator is 4, with its amount at byte 2; an instrument is 22, with its
    // bag at byte 20. In a sample header the end is at 24, the loop at 28 and 32, the rate at 36,
    // the link at 42 and the type at 44.
    const broken_row rows[] = {
        {"preset bag past the bags", [](chunks& c) { set16(c["phdr"], phdr + 24, 9); }, {}, refused, 0,
         "damaged at chunk 'phdr': the preset zones"},
        {"preset bags decreasing", [](chunks& c) { set16(c["phdr"], 24, 1), set16(c["phdr"], phdr + 24, 0); }, {},
         refused, 0, "damaged at chunk 'phdr'"},
        {"bag generator past the generators", [](chunks& c) { set16(c["pbag"], 4, 9); }, {}, refused, 0,
         "damaged at chunk 'pbag'"},
        {"bag generators decreasing", [](chunks& c) { set16(c["ibag"], 0, 1), set16(c["ibag"], 4, 0); }, {},
         refused, 0, "damaged at chunk 'ibag': the instrument zones"},
        {"instrument past the instruments", [](chunks& c) { set16(c["pgen"], 2, 1); }, {}, refused, 0,
         "damaged at chunk 'pgen': a preset names an instrument"},
        {"instrument bag past the bags", [](chunks& c) { set16(c["inst"], 22 + 20, 5); }, {}, refused, 0,
         "damaged at chunk 'inst'"},
        {"sample past the headers", [](chunks& c) { set16(c["igen"], 2, 1); }, {}, refused, 0,
         "damaged at chunk 'igen': an instrument names a sample"},
        {"no preset bags at all", [](chunks& c) { c.erase("pbag"); }, {}, refused, 0, "damaged at chunk 'phdr'"},
        {"chunk past the file", {}, [](bytes b) { return bytes(b.begin(), b.end() - 8); }, refused, 0,
         "damaged: cut short"},
        {"30 LIST levels", {}, [](bytes) { return nest_samples(29); }, refused, 0,
         "damaged at chunk 'sdta': lists nest too deep"},
        {"29 LIST levels", {}, [](bytes) { return nest_samples(28); }, zone_kept},
        {"link past the headers", [](chunks& c) { set16(c["shdr"], 44, SF_SAMPLE_RIGHT), set16(c["shdr"], 42, 3); },
         {}, no_zone},
        {"link to itself", [](chunks& c) { set16(c["shdr"], 44, SF_SAMPLE_LEFT); }, {}, zone_kept},
        {"sample rate 0", [](chunks& c) { set32(c["shdr"], 36, 0); }, {}, no_zone},
        {"sample end past the data", [](chunks& c) { set32(c["shdr"], 24, 5000); }, {}, no_zone},
        {"end before start", [](chunks& c) { set32(c["shdr"], 24, 0); }, {}, no_zone},
        {"start offset before the data",
         [](chunks& c) {
             bytes& g = c["igen"];
             g.insert(g.begin(), {0, 0, 0xFF, 0xFF}); // start offset -1
             // The zone now has two generators, so the closing bag moves from 1 to 2. Without this
             // the sample generator would fall outside the zone, and the row would find no zone
             // for the wrong reason.
             set16(c["ibag"], 4, 2);
         },
         {}, no_zone},
        {"zero-length loop",
         [](chunks& c) {
             // The loop starts and ends at 10. The zone asks for mode 1 but must come out with
             // mode 0: it plays, without looping.
             set32(c["shdr"], 28, 10), set32(c["shdr"], 32, 10);
             bytes& g = c["igen"];
             g.insert(g.begin(), {SF_GEN_SAMPLE_MODES, 0, 1, 0});
             set16(c["ibag"], 4, 2);
         },
         {}, zone_kept, 0},
        {"loop start below the data",
         [](chunks& c) {
             set32(c["shdr"], 28, 0), set32(c["shdr"], 32, 10);
             bytes& g = c["igen"];
             // F0 FF is -16 as a signed 16-bit amount, which takes the loop start from 0 to -16.
             // Two generators go in, so the closing bag below becomes 3.
             g.insert(g.begin(), {SF_GEN_SAMPLE_MODES, 0, 1, 0, SF_GEN_LOOP_START_OFFSET, 0, 0xF0, 0xFF});
             set16(c["ibag"], 4, 3);
         },
         {}, no_zone},
        {"loop kept",
         [](chunks& c) {
             // A loop from 4 to 10 inside the sample is usable, so mode 3, which loops until the
             // release and then plays on to the end, must come through unchanged.
             set32(c["shdr"], 28, 4), set32(c["shdr"], 32, 10);
             bytes& g = c["igen"];
             g.insert(g.begin(), {SF_GEN_SAMPLE_MODES, 0, 3, 0});
             set16(c["ibag"], 4, 2);
         },
         {}, zone_kept, 3},
    };
    for (const broken_row& row : rows) {
        SCOPED_TRACE(row.name);
        auto c = simple_bank().chunks();
        if (row.mend_chunks) row.mend_chunks(c);
        bytes image = bank::assemble(c);
        if (row.mend_image) image = row.mend_image(image);
        // The load helper would throw the bank away, and the message and the flag are needed here,
        // so this branch loads the bank itself.
        if (row.expected == refused) {
            SoundFontBank refusing;
            CMemFile file(image.data(), image.size());
            EXPECT_TRUE(refusing.Load(file));
            // Compares as many characters as the row gives, so a row may name just the chunk and
            // leave the rest of the message open.
            EXPECT_EQ(refusing.LoadError().view().substr(0, std::strlen(row.said)), row.said)
                << refusing.LoadError().c_str();
            EXPECT_FALSE(refusing.LoadTooLarge());
            continue;
        }
        auto bank = load(image);
        ASSERT_TRUE(bank);
        // True even for the rows that end without a zone: the result says that the preset was
        // found, not that any zone survived.
        EXPECT_TRUE(bank->BuildChannelZones(0, 0, 0));
        const Jzone* z = bank->FindZone(0, 60, 60);
        ASSERT_EQ(z != nullptr, row.expected == zone_kept);
        if (!z) continue;
        SoundFontBank::zone_play play;
        ASSERT_TRUE(bank->GetZonePlay(*z, play));
        EXPECT_EQ(play.loop_mode, row.loop_mode);
    }
}

namespace {

// A bank of one preset playing one sample of `value`, written to `path`.
void write_bank(const std::string& path, int16_t value) {
    bank b;
    b.samples.push_back(mono(value));
    b.instruments.push_back(one_zone(plays(0)));
    b.presets.push_back(naming(0, 0, {{{SF_GEN_INSTRUMENT, 0}}}));
    write_file(path, b.build());
}

// Goes through CFile and a path, which is what lets banks share one read. Unlike load, it reports
// a failure but still returns the bank.
std::unique_ptr<SoundFontBank> load_file(const std::string& path) {
    auto bank = std::make_unique<SoundFontBank>();
    CFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_FALSE(bank->Load(file)) << bank->LoadError();
    return bank;
}

} // namespace

TEST(SoundFontBank, AFileIsReadOncePerProcessAndItsChoicesStayEachBanksOwn) {
    scratch_folder folder;
    const std::string path = folder.file("gm.sf2");
    write_bank(path, 1000);
    // The count covers the whole process, so the test compares with what was held before it and
    // not with 0.
    const size_t held = shared_soundfont_file_count();
    {
        auto one = load_file(path), two = load_file(path);
        // Equal addresses show that the two banks use one copy, which equal contents would not.
        EXPECT_EQ(&one->Records(), &two->Records());
        EXPECT_EQ(one->GetSampleData(), two->GetSampleData());
        EXPECT_EQ(shared_soundfont_file_count(), held + 1);
        EXPECT_EQ(one->GetSampleData()[0], 1000);
        EXPECT_EQ(one->GetSampleData()[-1], 0); // the guard words around the data
        EXPECT_EQ(one->GetSampleData()[one->GetSampleWords()], 0);

        // Selections and built zones belong to the bank object, so choosing a preset in one leaves
        // the other at 255 and without zones.
        one->SetChannelBank(0, 0);
        one->SetChannelPreset(0, 0);
        EXPECT_NE(one->FindZone(0, 60, 100), nullptr);
        EXPECT_EQ(two->FindZone(0, 60, 100), nullptr);
        EXPECT_EQ(two->GetChannelSelection(0).preset, 255);

        // A changed file is a new one; a bank in memory shares nothing.
        write_bank(path, 2000);
        // The rewritten file is as long as the old one, and a quick rewrite may fall within one
        // tick of the file system's clock. Setting the time makes the change certain to show.
        set_write_time(path, 5);
        auto changed = load_file(path);
        EXPECT_NE(&changed->Records(), &one->Records());
        EXPECT_EQ(changed->GetSampleData()[0], 2000);
        bank b;
        b.samples.push_back(mono(1000));
        // Loaded from memory, the bank has no file on disk to be matched with, so it must keep
        // records of its own.
        const bytes image = b.build();
        CMemFile memory(image.data(), image.size());
        SoundFontBank in_memory;
        ASSERT_FALSE(in_memory.Load(memory));
        EXPECT_NE(&in_memory.Records(), &one->Records());
    }
    // The banks died with the block above, and the old and the changed file went with them.
    EXPECT_EQ(shared_soundfont_file_count(), held); // freed with their last banks
}

TEST(SoundFontBankThreads, BanksLoadingOneFileAtOnceShareOneRead) {
    scratch_folder folder;
    const std::string path = folder.file("gm.sf2");
    write_bank(path, 7);
    // Sized before the threads start, because each thread keeps a reference to its own element and
    // a growing vector would move them.
    std::vector<std::unique_ptr<SoundFontBank>> banks(4);
    std::vector<std::thread> loaders;
    for (auto& b : banks) loaders.emplace_back([&b, &path] { b = load_file(path); });
    for (auto& t : loaders) t.join();
    // Read after the joins, when no thread writes any more. The four banks are still alive here,
    // so whichever loaded first kept the shared records in place for the others.
    for (const auto& b : banks) EXPECT_EQ(&b->Records(), &banks[0]->Records());
}
