#pragma once
// The bytes of the MIDI recorder's file: format 0, one track, 1 ms ticks
// (SMPTE division 0xE728: 25 frames of 40 ticks). Messages are written on
// channel 1 without running status; a note-on of velocity 0 as a note-off;
// system messages not at all. The track closes with an end-of-track event,
// which other readers need. No allocation: the audio thread encodes.

#include <array>
#include <cstddef>
#include <cstdint>

namespace smf_record {

constexpr size_t header_bytes = 24;
constexpr size_t max_event_bytes = 8; // a 5-byte delta and 3 message bytes
constexpr std::array<uint8_t, 4> end_of_track = {0x00, 0xFF, 0x2F, 0x00};

// The header chunk and the track chunk's header for a track of
// `track_bytes` event bytes (end of track included).
std::array<uint8_t, header_bytes> header(uint32_t track_bytes);
// Milliseconds of engine time for a sample time; the rate taken whole.
uint32_t milliseconds(uint32_t sample_time, double sample_rate);
// Writes the delta and the message into `out`; returns the byte count, 0
// for a message that is not recorded.
size_t encode_event(uint32_t word, uint32_t delta_ms, uint8_t* out);

} // namespace smf_record
