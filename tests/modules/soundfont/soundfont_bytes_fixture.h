#pragma once
// SoundFont 2 banks written in memory for the bank and oscillator tests:
// samples, instruments and presets described as data, written as the
// standard's records with their terminal records. Tests that break a bank
// take the record chunks, change them and assemble the form again.

#include "riff_bytes_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace sf_bytes {

using riff_bytes::bytes;

struct gen {
    uint16_t op;
    uint16_t amount;
};
gen range(uint16_t op, int low, int high);

struct sample {
    std::vector<int16_t> data;
    uint32_t rate = 44100;
    uint8_t pitch = 69;
    int8_t correction = 0;
    uint16_t link = 0;
    uint16_t type = 1;
    uint32_t loop_start = 0, loop_end = 0; // from the sample's first word
};
using zone = std::vector<gen>;
struct instrument {
    std::vector<zone> zones;
};
struct preset {
    std::string name;
    uint16_t number = 0;
    uint16_t bank = 0;
    std::vector<zone> zones;
};

struct bank {
    std::vector<sample> samples;
    std::vector<instrument> instruments;
    std::vector<preset> presets;

    // "phdr" ... "shdr" and "smpl" by chunk id.
    std::map<std::string, bytes> chunks() const;
    bytes build() const { return assemble(chunks()); }
    // The INFO, sdta and pdta lists in the standard's order.
    static bytes assemble(const std::map<std::string, bytes>& chunks);
    // Word position of a sample's first word in the data.
    uint32_t start_of(size_t sample) const;
};

// One mono sample of n words rising from 1, one instrument zone playing it,
// preset 0 bank 0 naming the instrument.
bank simple_bank(size_t words = 64);

} // namespace sf_bytes
