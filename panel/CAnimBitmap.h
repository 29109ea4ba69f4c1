#pragma once
// A skin image with the geometry of knob strips, slider handles and bar
// graphs, from the image's metadata file (the image's name with ".txt").
// Frames stack vertically: frame i is (0, i x frame height) of size frame
// width x frame height. Geometry from files is kept inside the image.
// UI thread only.

#include "panel/CSkinBitmap.h"

#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

class CAnimBitmap : public CSkinBitmap {
    QV_DECLARE_SERIAL(CAnimBitmap)

public:
    CAnimBitmap() = default;
    CAnimBitmap(const CString& name, int kind) : CSkinBitmap(name, kind) {}

    // Reads the metadata file, the image, then fixes the frames; true on
    // failure (no image), the metadata's fields kept. *why: as LoadFile's.
    // A metadata file that is not a regular file counts as none; one
    // beyond qv::max_skin_text_bytes is read no further.
    bool LoadWithMetadata(const CString& path, qv::file_refusal* why = nullptr);
    // The same from a PNG in memory and its metadata's lines; true when it
    // gives no pixels.
    bool LoadFromMemory(const void* png, size_t length, std::string_view metadata);
    // One metadata line; tells whether it gave the frame size and where
    // the key-colour pixel lies.
    void ApplyMetadataLine(std::string_view line, bool& frame_given, int& key_x, int& key_y);

    // The image's stored form, then its geometry (padding from 95061 on),
    // kept inside the image as from files.
    void Serialize(CArchive& ar) override;
    static constexpr int padding_since = 95061;

    std::pair<int, int> GetRange() const { return {range_start, range_end}; }
    CSize GetPaddedSize() const { return {frame_width + pad_left + pad_right, frame_height + pad_top + pad_bottom}; }
    CPoint GetPaddingOffset() const { return {pad_left, pad_top}; }

    std::atomic<int> ref_count{0}; // skins are shared by the editors of every instance
    int segment_count = 5;
    int mode = -1; // slider orientation, or the mouse response
    int range_end = 50;
    int range_start = 0;
    CRect handle_rect{0, 0, 10, 10};
    int frame_width = 10, frame_height = 10;
    int last_frame = -1;
    int type = 1; // 0 slider, 1 knob or animation, 2 button, 3 bar graph
    int pad_left = 0, pad_right = 0, pad_top = 0, pad_bottom = 0;

    // Frame sizes from 1 up to the image, the last frame one that exists,
    // the handle inside the image, no negative padding.
    void KeepGeometryInside();

protected:
    void OnDecoded() override { KeepGeometryInside(); }

private:
    // After the pixels: the frames the metadata gave, else the whole image.
    void set_frames(bool frame_given);
};

// Makes CSkinBitmap and CAnimBitmap known to archives by their stored
// names. UI thread, start-up; calling it again does nothing.
void register_skin_bitmap_classes();

// A metadata line cut into its tokens.
std::vector<std::string_view> metadata_tokens(std::string_view line);
