/*
 * Loads a skin image with the text that describes its frames, padding, handle and mode.
 * LoadWithMetadata and LoadFromMemory pass each text line to ApplyMetadataLine, get the pixels,
 * and let set_frames work out the frame count. Both that path and loading through Serialize end in
 * KeepGeometryInside, which fits the values to the bitmap. The two loaders return false on
 * success.
 */
#include "panel/CAnimBitmap.h"

#include "document/document_file_version.h"
#include "engine/helpers.h"
#include "framework/CArchive.h"
#include "framework/input_bounds.h"
#include "framework/input_file.h"
#include "framework/os.h"
#include "panel/png_images.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

QV_IMPLEMENT_SERIAL(CAnimBitmap, CSkinBitmap, 1)

std::vector<std::string_view> metadata_tokens(std::string_view line) {
    std::vector<std::string_view> out;
    while (true) {
        // A space or comma ends a token and whitespace after it is skipped, so "padding 1, 2"
        // gives three tokens. If a second comma follows, the rest becomes one token.
        size_t sep = line.find_first_of(" ,");
        if (sep == std::string_view::npos || sep == 0) {
            out.push_back(line); // the rest is one token, even one that starts with ";"
            return out;
        }
        std::string_view token = line.substr(0, sep);
        if (token[0] == ';') return out;
        out.push_back(token);
        line.remove_prefix(sep + 1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    }
}

namespace {

// As the C library's strtol reads it: leading digits, 0 when none.
int number(std::string_view t) {
    std::string s(t);
    // Reading stops at the first character that is no digit, so "12px" gives 12. The clamp matters
    // where long is wider than int.
    long v = std::strtol(s.c_str(), nullptr, 10);
    return int(std::clamp<long>(v, INT_MIN, INT_MAX));
}

int mode_of(std::string_view word) {
    // Only the first letter counts. INT_MIN marks an unknown word, for which the caller keeps its
    // mode.
    switch (word.empty() ? 0 : word[0]) {
    case 'v': case 't': return 0;
    case 'h': case 'f': return 1;
    case 'c': return 2;
    case 'r': return 3;
    case 's': return 4;
    default: return INT_MIN;
    }
}

} // namespace

void CAnimBitmap::ApplyMetadataLine(std::string_view line, bool& frame_given, int& key_x, int& key_y) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::vector<std::string_view> t = metadata_tokens(line);
    // A line starting with ";" can give no tokens at all, while an empty line gives one empty
    // token that matches no key.
    if (t.empty()) return;
    std::string_view key = t[0];
    // The number of values after the key. A line with too few is ignored, and extra values are
    // too.
    size_t n = t.size() - 1;
    if (key == "type" && n >= 1) {
        std::string_view w = t[1];
        if (w == "slider") type = 0;
        else if (w == "knob" || w == "animated") type = 1;
        else if (w == "button") type = 2;
        else if (w == "bargraph") type = 3;
    } else if (key == "frame_size" && n >= 2) {
        frame_width = number(t[1]);
        frame_height = number(t[2]);
        frame_given = true;
    } else if (key == "padding" && n >= 4) {
        // The text gives top and bottom first, whereas Serialize writes left and right first.
        pad_top = number(t[1]);
        pad_bottom = number(t[2]);
        pad_left = number(t[3]);
        pad_right = number(t[4]);
    } else if (key == "handle_rect" && n >= 4) {
        handle_rect = CRect(number(t[1]), number(t[2]), number(t[3]), number(t[4]));
    } else if ((key == "handle_range" || key == "segment") && n >= 1) {
        range_start = number(t[1]);
        if (n >= 2) range_end = number(t[2]);
    } else if ((key == "orientation" || key == "tiled" || key == "mouse_response") && n >= 1) {
        int m = mode_of(t[1]);
        if (m != INT_MIN) mode = m;
    } else if ((key == "line_end_length" || key == "segment_count") && n >= 1) {
        segment_count = number(t[1]);
    } else if (key == "transparent_pixel" && n >= 1) {
        key_x = number(t[1]);
        if (n >= 2) key_y = number(t[2]);
    }
}

void CAnimBitmap::KeepGeometryInside() {
    pad_left = std::max(0, pad_left);
    pad_right = std::max(0, pad_right);
    pad_top = std::max(0, pad_top);
    pad_bottom = std::max(0, pad_bottom);
    // Without pixels the width and height may be 0, which would give the clamps below an upper
    // limit under their lower one.
    if (!HasPixels()) return;
    frame_width = std::clamp(frame_width, 1, width);
    frame_height = std::clamp(frame_height, 1, height);
    // Comes after frame_height is at least 1, since it divides by it. A height of 100 with frames
    // of 30 holds 3, so last_frame is at most 2.
    last_frame = std::clamp(last_frame, 0, height / frame_height - 1);
    CRect r;
    if (!r.IntersectRect(handle_rect, CRect(0, 0, width, height))) r = CRect(0, 0, 0, 0);
    handle_rect = r;
}

bool CAnimBitmap::LoadWithMetadata(const CString& path, qv::file_refusal* why) {
    bool frame_given = false;
    int key_x = -1, key_y = -1;
    // The text is read before the image because LoadFile needs the key pixel from it. Without a
    // text file the key stays at -1, -1 and the whole image is one frame.
    CString text_path = strip_extension(path) + ".txt";
    if (FILE* f = qv::open_input_stream(text_path)) {
        char buf[1024];
        uint64_t read = 0;
        // fgets hands over a line longer than the buffer in parts, and each part is parsed as a
        // line of its own.
        while (read < qv::max_skin_text_bytes && std::fgets(buf, sizeof buf, f)) {
            read += std::strlen(buf);
            ApplyMetadataLine(buf, frame_given, key_x, key_y);
        }
        std::fclose(f);
    }
    if (LoadFile(path, key_x, key_y, why)) return true;
    set_frames(frame_given);
    return false;
}

bool CAnimBitmap::LoadFromMemory(const void* png, size_t length, std::string_view metadata) {
    bool frame_given = false;
    int key_x = -1, key_y = -1;
    while (!metadata.empty()) {
        const size_t end = metadata.find('\n');
        ApplyMetadataLine(metadata.substr(0, end), frame_given, key_x, key_y);
        metadata.remove_prefix(end == std::string_view::npos ? metadata.size() : end + 1);
    }
    Free();
    int w = 0, h = 0;
    png_read_memory(png, length, w, h, pixels, kind == 1);
    width = pixels.empty() ? 0 : w;
    height = pixels.empty() ? 0 : h;
    if (pixels.empty()) return true;
    set_frames(frame_given);
    return false;
}

void CAnimBitmap::set_frames(bool frame_given) {
    if (frame_given) {
        // Rounds down: a height of 640 with frames of 64 gives 9, the last of ten. The test avoids
        // dividing by a zero height from the text.
        last_frame = frame_height > 0 ? height / frame_height - 1 : 0;
    } else {
        frame_width = width;
        frame_height = height;
        last_frame = 0;
    }
    KeepGeometryInside();
}

void CAnimBitmap::Serialize(CArchive& ar) {
    CSkinBitmap::Serialize(ar);
    // Documents older than padding_since hold no padding, so reading it would take the bytes of
    // whatever follows.
    const bool padded = document_file_version() >= padding_since;
    CRect& r = handle_rect;
    if (ar.IsStoring()) {
        // The order of the fields is the file format, and the reading below must match it.
        ar << segment_count << mode << range_end << range_start << r.left << r.top << r.right << r.bottom;
        ar << frame_width << frame_height << last_frame << type;
        if (padded) ar << pad_left << pad_right << pad_top << pad_bottom;
        return;
    }
    ar >> segment_count >> mode >> range_end >> range_start >> r.left >> r.top >> r.right >> r.bottom;
    ar >> frame_width >> frame_height >> last_frame >> type;
    if (padded) ar >> pad_left >> pad_right >> pad_top >> pad_bottom;
    // The stored values need not fit the bitmap that was loaded, so they are clamped before use.
    KeepGeometryInside();
}

void register_skin_bitmap_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CSkinBitmap));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CAnimBitmap));
}
