/*
 * Turns an opened WAV file into a format, a data range, a loop and bytes ready for playback. load
 * finds the chunks, checks the format, clips the data, reads the loop and last lets keep_data
 * choose where the bytes live. The order matters: clipping and loop offsets need the frame size
 * from read_format, and the loop is checked against the clipped data size. Afterwards whole()
 * points at data held in memory, or is null when the player must combine head(), loop_window() and
 * stream_file().
 */
#include "modules/files/wave_file.h"

#include "framework/CFile.h"
#include "modules/files/wave_chunks.h"

#include <algorithm>
#include <exception>

namespace {

constexpr uint32_t form_wave = 0x45564157; // "WAVE"

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool read_at(CFile& f, uint64_t at, void* out, size_t n) {
    f.Seek(static_cast<int64_t>(at), CFile::begin);
    return f.Read(out, n) == n;
}

} // namespace

CString wave_file::refusal_text(result r, const CString& name, const CString& why) {
    switch (r) {
    case result::ok: return CString();
    case result::cannot_open:
        return CString("Can't open: ") + name + (why.IsEmpty() ? CString() : " (" + why + ")") +
               ". Check: filename is correct, check it's a WAVE file, check your directory settings "
               "(Audio/Preferences)";
    case result::not_wave: return "This is not a valid WAVE file format";
    case result::multichannel: return "Multichannel WAVE file format is not supported";
    case result::pcm_width:
        return "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
    case result::format_tag: return "This WAVE file format is not supported.  Convert it to PCM or Float.";
    }
    return CString();
}

wave_file::result wave_file::load(std::unique_ptr<CFile> file, uint64_t whole_load_limit) {
    *this = wave_file();
    if (!file) return result::cannot_open;
    try {
        const wave_chunks c = find_wave_chunks(*file);
        // find_wave_chunks catches read exceptions itself, so a file that fails on its first
        // header also ends up here.
        if (!c.riff) return result::cannot_open;
        if (c.form != form_wave || !c.fmt.found || !c.data.found) return result::not_wave;
        const uint64_t length = file->GetLength();
        if (result r = read_format(*file, c.fmt.offset, std::min(c.fmt.size, length - std::min(length, c.fmt.offset)));
            r != result::ok)
            return r;
        // Data past the end of the file is cut to it, and to whole frames.
        data_offset_ = c.data.offset;
        // The inner min keeps the unsigned subtraction from wrapping: an offset of 5000 in a
        // 4000-byte file leaves 0 bytes, not a huge count.
        data_size_ = std::min(c.data.size, length - std::min(length, c.data.offset));
        // read_format has let through 1 or 2 channels of 8, 16 or 32 bits, so the divisor is 1 to
        // 8. With 4-byte frames, 1003 bytes become 1000.
        data_size_ -= data_size_ % static_cast<uint64_t>(frame_bytes());
        if (data_size_ == 0) return result::not_wave;
        loop_start_ = 0;
        // An end past the data makes has_loop() false; read_loop overwrites both values when it
        // accepts a loop.
        loop_end_ = static_cast<int64_t>(data_size_) + 20;
        if (c.smpl.found) read_loop(*file, c.smpl.offset, c.smpl.size);
        // keep_data reads through file_, so the file has to move in first.
        file_ = std::move(file);
        if (!keep_data(whole_load_limit)) {
            *this = wave_file();
            return result::cannot_open;
        }
    } catch (const std::exception&) {
        *this = wave_file();
        return result::cannot_open;
    }
    return result::ok;
}

wave_file::result wave_file::read_format(CFile& f, uint64_t offset, uint64_t size) {
    uint8_t b[16];
    if (size < 16 || !read_at(f, offset, b, 16)) return result::not_wave;
    format_.tag = le16(b);
    format_.channels = le16(b + 2);
    format_.sample_rate = le32(b + 4);
    format_.byte_rate = le32(b + 8);
    format_.block_align = le16(b + 12);
    format_.bits = le16(b + 14);
    if (format_.channels == 0) return result::not_wave;
    if (format_.channels > 2) return result::multichannel;
    if (format_.tag == 1 && format_.bits != 8 && format_.bits != 16) return result::pcm_width;
    if (format_.tag != 1 && format_.tag != 3) return result::format_tag;
    // Float of another width has no conversion.
    if (format_.tag == 3 && format_.bits != 32) return result::format_tag;
    return result::ok;
}

// The first loop record's start and end frames, at bytes 44 and 48.
void wave_file::read_loop(CFile& f, uint64_t offset, uint64_t size) {
    uint8_t b[52];
    // Byte 28 holds the number of loops; with none, or a chunk too short for one record, the
    // defaults set by load stay.
    if (size < sizeof b || !read_at(f, offset, b, sizeof b) || le32(b + 28) == 0) return;
    const auto fb = static_cast<int64_t>(frame_bytes());
    // Frame numbers become byte offsets in 64 bits: frame 100 of 16-bit stereo is byte 400.
    const int64_t start = fb * le32(b + 44);
    const int64_t end = fb * le32(b + 48);
    const auto size_bytes = static_cast<int64_t>(data_size_);
    // A loop whose start is not before its end would loop for ever.
    if (start > size_bytes || end > size_bytes || start >= end) return;
    loop_start_ = start;
    loop_end_ = end;
}

bool wave_file::keep_data(uint64_t whole_load_limit) {
    // whole_ points into the memory file's buffer, so file_ stays held; the load limit does not
    // apply here.
    if (auto* mem = dynamic_cast<CMemFile*>(file_.get()); mem && mem->GetData()) {
        whole_ = mem->GetData() + data_offset_; // embedded: read in place
        return true;
    }
    if (data_size_ <= whole_load_limit) {
        owned_.resize(static_cast<size_t>(data_size_));
        if (!read_at(*file_, data_offset_, owned_.data(), owned_.size())) return false;
        whole_ = owned_.data();
        // The bytes are now in owned_, so the file is let go. owned_ must not be resized while
        // whole_ points into it.
        file_.reset();
        return true;
    }
    head_.resize(std::min<size_t>(window_bytes, static_cast<size_t>(data_size_)));
    if (!read_at(*file_, data_offset_, head_.data(), head_.size())) return false;
    if (has_loop()) {
        const auto ls = static_cast<uint64_t>(loop_start_);
        // has_loop() puts the start before the data's end, so the difference is above 0; a loop
        // starting 20000 bytes before the end gets a 20000-byte window.
        loop_window_.resize(static_cast<size_t>(std::min<uint64_t>(window_bytes, data_size_ - ls)));
        if (!read_at(*file_, data_offset_ + ls, loop_window_.data(), loop_window_.size())) return false;
    }
    return true;
}
