/*
 * Builds, in memory, the bytes of a small bank with two samples, an instrument for each and five
 * presets.
 */
#include "tests/panel_modules/soundfont_docs_bank_fixture.h"

#include "modules/soundfont/Jzone.h"
#include "modules/soundfont/SoundFontBank.h"

using namespace sf_bytes;

bytes soundfont_docs_bank() {
    bank b;
    sample s;
    s.data.assign(2000, 8000);
    s.loop_start = 100, s.loop_end = 1900;
    b.samples.push_back(s);
    sample rom = s;
    rom.type = SF_SAMPLE_ROM | SF_SAMPLE_MONO;
    b.samples.push_back(rom);
    // Samples and instruments are named by their position, so the order of the pushes matters:
    // instrument 1 plays sample 1, the ROM copy, and only the last preset uses it.
    b.instruments.push_back({{zone{{SF_GEN_SAMPLE_MODES, 1}, {SF_GEN_SAMPLE, 0}}}});
    b.instruments.push_back({{zone{{SF_GEN_SAMPLE, 1}}}});
    b.presets.push_back({"Piano", 0, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"Organ", 2, 0, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"Strings", 5, 1, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"Drums", 0, 128, {zone{{SF_GEN_INSTRUMENT, 0}}}});
    b.presets.push_back({"Rom", 0, 3, {zone{{SF_GEN_INSTRUMENT, 1}}}});
    return b.build();
}
