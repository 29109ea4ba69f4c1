// The SoundFont bank reader: load (a refusal with its reason), zones for a
// few presets on several channels, a zone for every key with where it
// plays, and the preset checks.

#include "modules/soundfont/SoundFontBank.h"

#include "framework/CFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundFontBank bank;
    CMemFile file(data, size);
    if (bank.Load(file)) {
        if (bank.LoadError().IsEmpty()) std::abort(); // a refusal always says why
        return 0;
    }
    const int presets = bank.PresetCount() < 4 ? bank.PresetCount() : 4;
    int64_t sum = 0;
    for (int p = 0; p < presets; ++p) {
        const SoundFontBank::preset_header h = bank.GetPresetHeader(p);
        const int channel = p * 3;
        bank.SetChannelBank(channel, h.bank);
        bank.SetChannelPreset(channel, h.preset);
        sum += bank.GetPresetSampleState(h.bank, h.preset) + bank.IsRomOnlyBank(h.bank);
        for (int key = 0; key < 128; ++key) {
            const Jzone* z = bank.FindZone(channel, key, (key * 7) & 127);
            SoundFontBank::zone_play play;
            if (!z || !bank.GetZonePlay(*z, play) || play.rom) continue;
            // Every word a player may read, the guard words either side included.
            const int16_t* words = bank.GetSampleData();
            sum += words[play.position - 3] + words[play.end + 3];
            if (play.stereo) sum += words[play.position + play.partner_offset - 3] + words[play.end + play.partner_offset + 3];
        }
    }
    bank.BuildChannelZones(15, 0, 0);
    return sum == 1 ? 1 : 0;
}
