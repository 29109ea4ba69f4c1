#pragma once
// A WAV file loaded for playback: its format, where its data lies, its loop,
// and the data bytes the player reads from memory. Data up to the whole-load
// limit is kept whole (a file embedded in the patch is read in place);
// longer data keeps its first window_bytes and the window_bytes from the
// loop start, and the rest is streamed from the file by the file worker
// (file_read_stream over stream_file()). One load serves every voice clone
// of a player.
//
// Refusals, in the order they are checked, each with the text the player
// shows: not a RIFF file (or no file); not a "WAVE" form, no "fmt " chunk,
// one under 16 bytes, 0 channels, or no data; more than 2 channels; PCM
// other than 8 or 16 bits; a format tag other than 1 and 3, or float other
// than 32 bits. Data running past the end of the file is cut to it, and to
// whole frames. A loop outside the data, or whose start is not before its
// end, is no loop.
//
// Build thread or the file worker; afterwards read-only, on any thread.

#include "framework/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFile;

class wave_file {
public:
    static constexpr uint64_t default_whole_load_limit = 16u << 20;
    static constexpr size_t window_bytes = 64 * 1024;

    enum class result { ok, cannot_open, not_wave, multichannel, pcm_width, format_tag };

    struct format {
        uint16_t tag = 0;
        uint16_t channels = 0;
        uint32_t sample_rate = 0;
        uint32_t byte_rate = 0;
        uint16_t block_align = 0;
        uint16_t bits = 0;
    };

    // Takes the file (none: cannot_open). On a refusal nothing is kept.
    result load(std::unique_ptr<CFile> file, uint64_t whole_load_limit = default_whole_load_limit);
    // The player's text for a refusal; for cannot_open, with the name and
    // why the file was not opened (when it exists but is refused).
    static CString refusal_text(result r, const CString& name, const CString& why = CString());

    const format& get_format() const { return format_; }
    int frame_bytes() const { return format_.bits * format_.channels / 8; }
    uint64_t data_size() const { return data_size_; }
    uint64_t data_offset() const { return data_offset_; }
    // The loop in bytes from the data's start; without one the start is 0
    // and the end the data size + 20, as the player expects.
    int64_t loop_start() const { return loop_start_; }
    int64_t loop_end() const { return loop_end_; }
    bool has_loop() const { return loop_end_ < static_cast<int64_t>(data_size_); }

    // All data bytes, or none when the data is streamed.
    const uint8_t* whole() const { return whole_; }
    // Streamed data: the first bytes and those from the loop start (empty
    // without a loop), and the file the rest comes from.
    const std::vector<uint8_t>& head() const { return head_; }
    const std::vector<uint8_t>& loop_window() const { return loop_window_; }
    const std::shared_ptr<CFile>& stream_file() const { return file_; }

private:
    result read_format(CFile& f, uint64_t offset, uint64_t size);
    void read_loop(CFile& f, uint64_t offset, uint64_t size);
    bool keep_data(uint64_t whole_load_limit);

    format format_;
    uint64_t data_offset_ = 0;
    uint64_t data_size_ = 0;
    int64_t loop_start_ = -1;
    int64_t loop_end_ = -1;
    std::shared_ptr<CFile> file_;
    const uint8_t* whole_ = nullptr;
    std::vector<uint8_t> owned_;
    std::vector<uint8_t> head_;
    std::vector<uint8_t> loop_window_;
};
