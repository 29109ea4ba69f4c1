// The MIDI file player's reader: load, rewind, every wake-up to the end,
// then once more from the start as a loop does.

#include "modules/files/smf_timing.h"
#include "modules/files/smf_tracks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
struct sink : smf_sink {
    uint32_t sum = 0;
    void midi(uint32_t word) override { sum += word; }
    void tempo(uint32_t us) override { sum += static_cast<uint32_t>(smf_timing::bpm_of_tempo_event(us)); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    smf_tracks tracks;
    if (!tracks.load(std::vector<uint8_t>(data, data + size))) return 0;
    smf_timing::from(tracks.division(), 120, 44100);
    sink s;
    for (int pass = 0; pass < 2; ++pass) {
        tracks.rewind();
        uint32_t tick = 0;
        while (tick != smf_tracks::no_tick) {
            const uint32_t next = tracks.play_tick(tick, s);
            if (next != smf_tracks::no_tick && next <= tick) __builtin_trap(); // a wake-up that never leaves its tick
            tick = next;
        }
    }
    return 0;
}
