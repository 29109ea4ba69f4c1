#pragma once
// Standard MIDI File reader (formats 0, 1 and 2; the tracks of every format
// are merged and played together). Channel messages become events in
// seconds through the file's tempo map; tempo and time-signature meta events
// fill the map; system-exclusive and other meta events are skipped.

#include "tools/qvhost/midi_sequence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

// Throws host_error (failure) saying what is wrong with the bytes.
midi_sequence read_smf(const std::vector<uint8_t>& bytes);
midi_sequence read_smf_file(const std::string& path);

} // namespace qvhost
