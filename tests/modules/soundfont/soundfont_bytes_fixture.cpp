/*
 * Builds SoundFont 2 banks as bytes in memory from plain descriptions of samples, instruments and
 * presets. chunks() turns the lists into binary records keyed by chunk id, and assemble() wraps
 * such a map in the RIFF form. Between the two calls a test can alter or drop a chunk. Records
 * refer to one another by position, so zones are numbered before the instrument or preset records
 * that point at them are written.
 */
#include "soundfont_bytes_fixture.h"

#include "modules/soundfont/Jzone.h"

#include <algorithm>
#include <cstring>

namespace sf_bytes {

using riff_bytes::put16;
using riff_bytes::put32;

// Packs both ends into one amount, the low end in the low byte: 36 to 60 gives 0x3C24. Values are
// cut to eight bits, not checked.
gen range(uint16_t op, int low, int high) {
    return {op, static_cast<uint16_t>((low & 0xFF) | (high & 0xFF) << 8)};
}

namespace {
constexpr uint32_t sample_gap = 46; // zero words after each sample, as the standard asks

// The field is 20 bytes whatever the name's length: short names are padded with zeros, and one of
// 20 or more is cut and has no terminator.
void put_name(bytes& b, const std::string& name) {
    char n[20] = {};
    std::memcpy(n, name.data(), std::min(name.size(), sizeof n));
    b.insert(b.end(), n, n + 20);
}

// Bags and generators of a list of zones, with their terminal records.
void put_zones(const std::vector<std::vector<zone>>& owners, bytes& bags, bytes& gens, std::vector<uint16_t>& first) {
    uint16_t bag = 0, g = 0;
    for (const auto& zones : owners) {
        first.push_back(bag);
        for (const zone& z : zones) {
            put16(bags, g);
            put16(bags, 0);
            ++bag;
            for (const gen& x : z) {
                put16(gens, x.op);
                put16(gens, x.amount);
                ++g;
            }
        }
    }
    // The extra entry gives the terminal record its first bag, so first holds one more index than
    // there are owners. An owner's zones end where the next owner's begin.
    first.push_back(bag);
    put16(bags, g);
    put16(bags, 0);
    put32(gens, 0);
}
} // namespace

uint32_t bank::start_of(size_t s) const {
    uint32_t at = 0;
    for (size_t i = 0; i < s; ++i) at += uint32_t(samples[i].data.size()) + sample_gap;
    return at;
}

std::map<std::string, bytes> bank::chunks() const {
    std::map<std::string, bytes> c;
    for (size_t i = 0; i < samples.size(); ++i) {
        const sample& s = samples[i];
        for (int16_t w : s.data) put16(c["smpl"], uint16_t(w));
        for (uint32_t k = 0; k < sample_gap; ++k) put16(c["smpl"], 0);
        // Counted in words, not bytes: after a first sample of 64 words the second starts at 64 +
        // 46 = 110.
        const uint32_t start = start_of(i);
        bytes& h = c["shdr"];
        put_name(h, "s" + std::to_string(i));
        put32(h, start);
        put32(h, start + uint32_t(s.data.size()));
        put32(h, start + s.loop_start);
        put32(h, start + s.loop_end);
        put32(h, s.rate);
        h.push_back(s.pitch);
        h.push_back(uint8_t(s.correction));
        put16(h, s.link);
        put16(h, s.type);
    }
    put_name(c["shdr"], "EOS");
    // Fills the terminal record up to the 46 bytes of the other sample headers, 20 of them the
    // name.
    c["shdr"].resize(c["shdr"].size() + 26);

    std::vector<std::vector<zone>> owners;
    for (const instrument& i : instruments) owners.push_back(i.zones);
    std::vector<uint16_t> first;
    put_zones(owners, c["ibag"], c["igen"], first);
    for (size_t i = 0; i <= instruments.size(); ++i) {
        put_name(c["inst"], i < instruments.size() ? "i" + std::to_string(i) : "EOI");
        put16(c["inst"], first[i]);
    }
    owners.clear();
    // put_zones appends, so without this the presets would take the instruments' bag indexes.
    first.clear();
    for (const preset& p : presets) owners.push_back(p.zones);
    put_zones(owners, c["pbag"], c["pgen"], first);
    for (size_t i = 0; i <= presets.size(); ++i) {
        bytes& h = c["phdr"];
        put_name(h, i < presets.size() ? presets[i].name : "EOP");
        put16(h, i < presets.size() ? presets[i].number : 0);
        put16(h, i < presets.size() ? presets[i].bank : 0);
        put16(h, first[i]);
        h.resize(h.size() + 12);
    }
    c["pmod"] = bytes(10, 0);
    c["imod"] = bytes(10, 0);
    return c;
}

bytes bank::assemble(const std::map<std::string, bytes>& c) {
    using namespace riff_bytes;
    auto get = [&c](const char* id) { return chunk(id, c.count(id) ? c.at(id) : bytes()); };
    std::vector<bytes> pdta;
    // An id erased from the map leaves no chunk at all here, whereas a missing "smpl" is still
    // written, with no data.
    for (const char* id : {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"})
        if (c.count(id)) pdta.push_back(get(id));
    return form("sfbk", {list("INFO", {chunk("ifil", {2, 0, 1, 0})}), list("sdta", {get("smpl")}),
                         list("pdta", pdta)});
}

bank simple_bank(size_t words) {
    bank b;
    sample s;
    for (size_t i = 0; i < words; ++i) s.data.push_back(int16_t(i + 1));
    b.samples.push_back(s);
    instrument i;
    i.zones.push_back(zone{gen{SF_GEN_SAMPLE, 0}});
    b.instruments.push_back(i);
    preset p{"Simple", 0, 0, {}};
    p.zones.push_back(zone{gen{SF_GEN_INSTRUMENT, 0}});
    b.presets.push_back(p);
    return b;
}

} // namespace sf_bytes
