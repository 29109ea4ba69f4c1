#pragma once
// How much the plug-in reads of a file from outside. Readers run on the
// host's threads (the scan, the editor's opening), so a file beyond these
// is refused at once, with a message that names it, its size and the bound,
// instead of being read for minutes. Below them everything loads.

#include <cstdint>

namespace qv {

// A patch file (the ".dat" beside the library).
constexpr uint64_t max_patch_file_bytes = uint64_t(256) << 20;
// The sample data of a SoundFont bank ("smpl").
constexpr uint64_t max_soundfont_sample_bytes = uint64_t(1) << 30;
// The records of a SoundFont bank's presets, instruments and samples
// ("pdta"), all together; their indices are 16-bit, so real banks hold a
// few megabytes at most.
constexpr uint64_t max_soundfont_record_bytes = uint64_t(64) << 20;
// A picture (skin image), in pixels, and in bytes once decoded.
constexpr uint64_t max_picture_pixels = uint64_t(4096) * 4096;
constexpr uint64_t max_picture_decoded_bytes = uint64_t(64) << 20;
// Text files of skins (font settings, image metadata): read no further.
constexpr uint64_t max_skin_text_bytes = uint64_t(1) << 20;

} // namespace qv
