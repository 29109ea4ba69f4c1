#pragma once
// The MIDI an effect sent to the host during a render, written out: as a
// Standard MIDI File (format 0, 960 ticks per second: 480 per quarter at
// 120 bpm) or as a text listing with the exact frame of every message.

#include "tools/qvhost/host_context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

// Channel messages only (status 0x80 to 0xEF); others have no place in a
// MIDI file and are left out. Records keep their order at equal frames.
std::vector<uint8_t> encode_midi_capture(const std::vector<host_context::midi_out_record>& records,
                                         double sample_rate);

// One line per record, every record: "FRAME SECONDS STATUS DATA1 DATA2"
// (the bytes in hex), after a header line starting with '#'.
std::string midi_capture_listing(const std::vector<host_context::midi_out_record>& records,
                                 double sample_rate);

} // namespace qvhost
