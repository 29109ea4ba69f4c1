#pragma once
// The bank the SoundFont modules' document and face tests load. Bank 0:
// presets 0 "Piano" and 2 "Organ"; bank 1: 5 "Strings"; bank 128: 0
// "Drums"; bank 3 holds only a ROM preset.

#include "tests/modules/soundfont/soundfont_bytes_fixture.h"

sf_bytes::bytes soundfont_docs_bank();
