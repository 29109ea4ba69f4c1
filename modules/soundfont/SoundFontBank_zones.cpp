// Channel selections, zone building and lookup, and the preset checks.

#include "modules/soundfont/SoundFontBank.h"

#include "engine/byte_order.h"

#include <algorithm>
#include <initializer_list>

namespace {
// Byte offsets inside a generator record. Ranges read the amount as two bytes, low end then high
// end, instead of one 16-bit value.
constexpr int gen_operator = 0, gen_amount = 2;
} // namespace

// Bank and preset share one 16-bit atomic, so a reader gets a pair that was stored together:
// 0x0105 is bank 1, preset 5.
SoundFontBank::ChannelSelection SoundFontBank::GetChannelSelection(int channel) const {
    const uint16_t c = choices_[channel & 15].load(std::memory_order_relaxed);
    ChannelSelection s;
    s.preset = static_cast<uint8_t>(c & 0xFF);
    s.bank = static_cast<uint8_t>(c >> 8);
    s.enabled = IsChannelEnabled(channel) ? 1 : 0;
    return s;
}

// An unchanged preset returns early and keeps the channel's zones. Otherwise they are rebuilt from
// the bank already chosen.
void SoundFontBank::SetChannelPreset(int channel, int preset) {
    ChannelSelection s = GetChannelSelection(channel);
    if (s.preset == static_cast<uint8_t>(preset)) return;
    s.preset = static_cast<uint8_t>(preset);
    choices_[channel & 15].store(static_cast<uint16_t>(s.bank << 8 | s.preset), std::memory_order_relaxed);
    BuildChannelZones(channel & 15, s.bank, s.preset);
}

void SoundFontBank::SetChannelBank(int channel, int bank) {
    ChannelSelection s = GetChannelSelection(channel);
    if (s.bank == static_cast<uint8_t>(bank)) return;
    s.bank = static_cast<uint8_t>(bank);
    choices_[channel & 15].store(static_cast<uint16_t>(s.bank << 8 | s.preset), std::memory_order_relaxed);
    // A preset of 128 or more, such as the 255 a slot uses for none, leaves the zones as they are;
    // the new bank then takes effect with the next SetChannelPreset that changes the preset.
    if (s.preset < 128) BuildChannelZones(channel & 15, s.bank, s.preset);
}

// The channel's old zones go first, so a false answer, given when no preset header matches, leaves
// the channel without zones.
bool SoundFontBank::BuildChannelZones(int channel, int bank, int preset) {
    std::erase_if(zones_, [channel](const Jzone& z) { return z.channel() == channel; });
    const int p = FindPresetHeader(bank, preset);
    if (p < 0) return false;
    for (uint32_t bag = header_bag(PHDR, p), last = header_bag(PHDR, p + 1); bag < last; ++bag) {
        // The zone's ranges clip the zones its own instruments add, wherever
        // they stand in its list.
        const size_t first_new = zones_.size();
        int key_low = 0, key_high = 127, vel_low = 0, vel_high = 127;
        const uint32_t first_gen = bag_generator(PBAG, bag);
        // Walked from last to first: when one bag lists two instruments, the zones of the
        // first-listed are appended last, and FindZone, searching from the back, meets them first.
        for (uint32_t g = bag_generator(PBAG, bag + 1); g-- > first_gen;) {
            const uint8_t* r = record_at(PGEN, g);
            const uint16_t op = read_le16(r + gen_operator);
            if (op == SF_GEN_INSTRUMENT) {
                add_instrument_zones(channel, read_le16(r + gen_amount));
            } else if (op == SF_GEN_KEY_RANGE) {
                key_low = std::max<int>(key_low, r[gen_amount]);
                key_high = std::min<int>(key_high, r[gen_amount + 1]);
            } else if (op == SF_GEN_VELOCITY_RANGE) {
                vel_low = std::max<int>(vel_low, r[gen_amount]);
                vel_high = std::min<int>(vel_high, r[gen_amount + 1]);
            }
        }
        for (size_t z = first_new; z < zones_.size(); ++z) {
            Jzone& zone = zones_[z];
            // An instrument zone of keys 36..60 under a preset range of 48..127 becomes 48..60.
            zone.set_range(SF_GEN_KEY_RANGE, std::max(zone.range_low(SF_GEN_KEY_RANGE), key_low),
                           std::min(zone.range_high(SF_GEN_KEY_RANGE), key_high));
            zone.set_range(SF_GEN_VELOCITY_RANGE, std::max(zone.range_low(SF_GEN_VELOCITY_RANGE), vel_low),
                           std::min(zone.range_high(SF_GEN_VELOCITY_RANGE), vel_high));
        }
    }
    return true;
}

// Each bag starts from a copy of base. One whose last generator is not the sample becomes the new
// base, so its settings pass to the bags after it. GetZonePlay is called here just to refuse zones
// that cannot be played.
void SoundFontBank::add_instrument_zones(int channel, uint16_t instrument) {
    Jzone base;
    zone_play play;
    for (uint32_t bag = header_bag(INST, instrument), last = header_bag(INST, instrument + 1u); bag < last; ++bag) {
        const uint32_t first_gen = bag_generator(IBAG, bag), end_gen = bag_generator(IBAG, bag + 1);
        if (first_gen == end_gen) continue;
        Jzone zone = base;
        uint16_t op = 0;
        for (uint32_t g = first_gen; g < end_gen; ++g) {
            const uint8_t* r = record_at(IGEN, g);
            op = read_le16(r + gen_operator);
            if (op < SF_GENERATOR_COUNT) zone.SetGenerator(op, read_le16s(r + gen_amount));
        }
        if (op != SF_GEN_SAMPLE) {
            base = zone;
            continue;
        }
        // The capacity set at load is never passed: the audio thread builds too.
        if (!GetZonePlay(zone, play) || zones_.size() == zones_.capacity()) continue;
        zone.set_channel(channel);
        zones_.push_back(zone);
    }
}

// Where zones overlap, the one added last wins. The pointer leads into zones_, so it must not be
// kept across a rebuild.
const Jzone* SoundFontBank::FindZone(int channel, int key, int velocity) const {
    for (auto z = zones_.rbegin(); z != zones_.rend(); ++z)
        if (z->channel() == channel && z->holds(key, velocity)) return &*z;
    return nullptr;
}

// Answers false for a zone that cannot be played. A sample whose data is not held answers true
// with rom set and no positions worked out, so a caller must test rom first.
bool SoundFontBank::GetZonePlay(const Jzone& zone, zone_play& play) const {
    const int index = zone.GetIndex(SF_GEN_SAMPLE);
    if (index >= SampleCount()) return false;
    play = zone_play();
    play.sample = GetSampleHeader(index);
    if (play.sample.not_held()) {
        play.rom = true;
        return true;
    }
    play.stereo = !(play.sample.sample_type & SF_SAMPLE_MONO);
    if (play.stereo) {
        if (play.sample.sample_link >= SampleCount()) return false;
        play.partner = GetSampleHeader(play.sample.sample_link);
        if (play.partner.not_held()) return false;
        // After the swap sample is the right channel and partner the left, the order process_play
        // writes its outputs in.
        if (play.sample.sample_type & SF_SAMPLE_LEFT) std::swap(play.sample, play.partner);
    }
    const sample_header& h = play.sample;
    if (h.sample_rate == 0) return false;
    // 64-bit sums keep large or negative offsets from wrapping before the bounds check: base 1000,
    // fine 5 and coarse 2 give 1000 + 5 + 65536 = 66541.
    auto at = [&zone](uint32_t base, int fine, int coarse) {
        return int64_t(base) + zone.GetGenerator(fine) + 32768 * int64_t(zone.GetGenerator(coarse));
    };
    play.position = at(h.start, SF_GEN_START_OFFSET, SF_GEN_START_COARSE);
    play.loop_start = at(h.loop_start, SF_GEN_LOOP_START_OFFSET, SF_GEN_LOOP_START_COARSE);
    play.loop_end = at(h.loop_end, SF_GEN_LOOP_END_OFFSET, SF_GEN_LOOP_END_COARSE);
    play.end = at(h.end, SF_GEN_END_OFFSET, SF_GEN_END_COARSE);
    play.loop_mode = zone.GetGenerator(SF_GEN_SAMPLE_MODES) & 3;
    // Clamped before the mode test, so a loop that the clamp leaves empty is turned off too.
    play.loop_end = std::min(play.loop_end, play.end);
    if (play.loop_mode == 2 || play.loop_end <= play.loop_start) play.loop_mode = 0;
    if (play.loop_mode == 0) play.loop_end = play.end;
    // Every word the player reads lies between the lowest start and the end.
    int64_t low = play.position;
    if (play.loop_mode) low = std::min(low, play.loop_start);
    if (play.stereo) play.partner_offset = int64_t(play.partner.start) - int64_t(h.start);
    const int64_t words = GetSampleWords();
    for (int64_t off : {int64_t(0), play.partner_offset})
        if (low + off < 0 || play.end + off > words) return false;
    return play.position < play.end;
}

// Calls f for the preset's samples until f answers false. An instrument's generators are read as
// one run, up to the first bag of the next instrument.
template <class F> void SoundFontBank::for_each_sample(int preset_index, F&& f) const {
    for (uint32_t bag = header_bag(PHDR, preset_index), last = header_bag(PHDR, preset_index + 1); bag < last;
         ++bag) {
        for (uint32_t g = bag_generator(PBAG, bag), end = bag_generator(PBAG, bag + 1); g < end; ++g) {
            const uint8_t* r = record_at(PGEN, g);
            if (read_le16(r + gen_operator) != SF_GEN_INSTRUMENT) continue;
            const uint16_t i = read_le16(r + gen_amount);
            const uint32_t first = bag_generator(IBAG, header_bag(INST, i));
            const uint32_t stop = bag_generator(IBAG, header_bag(INST, i + 1u));
            for (uint32_t ig = first; ig < stop; ++ig) {
                const uint8_t* s = record_at(IGEN, ig);
                if (read_le16(s + gen_operator) == SF_GEN_SAMPLE && !f(GetSampleHeader(read_le16(s + gen_amount))))
                    return;
            }
        }
    }
}

// Answers 0 when a held sample is found, 2 when there are samples but none is held, and 1 when the
// preset is missing or names no sample. The walk stops at the first held sample.
int SoundFontBank::GetPresetSampleState(int bank, int preset) const {
    const int p = FindPresetHeader(bank, preset);
    if (p < 0) return 1;
    int state = 1;
    for_each_sample(p, [&state](const sample_header& h) {
        state = h.not_held() ? 2 : 0;
        return state != 0;
    });
    return state;
}

// A bank number with no presets or no samples answers true as well, since nothing held was found.
bool SoundFontBank::IsRomOnlyBank(int bank) const {
    bool held = false;
    for (int p = 0; p < PresetCount() && !held; ++p) {
        if (GetPresetHeader(p).bank != bank) continue;
        for_each_sample(p, [&held](const sample_header& h) {
            held = !h.not_held();
            return !held;
        });
    }
    return !held;
}
