/*
 * Writes skin images into memory archives in several document versions and reads them back, both
 * through the image's own Serialize and from fields put together by hand. The version is set by a
 * scope object that must be alive while an archive is written or read. Reading takes in the fields
 * and keeps a stored picture undecoded; DecodeStored then makes the pixels and fits the geometry
 * to them. Decoded pictures are shared through a cache for as long as an image uses them.
 */
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "panel/CAnimBitmap.h"
#include "panel/skin_picture_cache.h"
#include "png_fixture.h"
#include "tools/patchwriter/archive_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using bytes = std::vector<uint8_t>;

// Closing the archive flushes it into the memory file, so it must come before the bytes are copied
// out. The copy outlives the file.
bytes stored(int version, const std::function<void(CArchive&)>& write) {
    document_version_scope scope(version);
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
    return bytes(f.GetData(), f.GetData() + f.GetLength());
}

// Reads one image's fields (decoding its picture unless told not to);
// false when the read failed.
bool read_back(const bytes& b, int version, CAnimBitmap& image, bool decode = true) {
    document_version_scope scope(version);
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    try {
        image.Serialize(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    if (decode) image.DecodeStored();
    // Bytes left over mean that the reader and the writer disagree about the layout, even if no
    // exception was thrown.
    return ar.GetBytesLeft() == 0;
}

// A 2 x 6 knob strip of three frames, every field away from its default.
struct strip : CAnimBitmap {
    explicit strip(int k) : CAnimBitmap("knob", k) {
        width = 2;
        height = 6;
        for (int i = 0; i < 12; ++i) {
            // The top byte is 4 * i and the rest a multiple of 0x102030. At i = 11 that is 0x2C
            // and 0xB16210, so the colour never runs into the transparency. Grey values end at 11
            // * 20 = 220 and fit a byte.
            uint32_t v = k ? uint32_t(i * 20) : uint32_t(i) << 26 | 0x102030u * uint32_t(i);
            if (k) pixels.push_back(uint8_t(v));
            else pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        }
        // Grey pixels are followed by four zero bytes, 12 + 4 = 16 here. The tests compare whole
        // buffers, so the image read back must have them too.
        if (k) pixels.resize(16, 0);
        segment_count = 7;
        mode = 3;
        range_end = 40;
        range_start = 2;
        handle_rect = CRect(0, 1, 2, 3);
        frame_width = 2;
        frame_height = 2;
        last_frame = 2;
        type = 0;
        pad_left = 1, pad_right = 2, pad_top = 3, pad_bottom = 4;
    }
};

// The image part of the stored form before the metadata fields.
void anim_fields(CArchive& ar, bool padded) {
    // Same order as the fields set in strip: 9 is the segment count, then come mode, range end and
    // start, the handle rect, the frame size, the last frame and 3 for the type. The 9 and the 3
    // are looked for after reading.
    for (int32_t v : {9, 1, 50, 0, 0, 0, 2, 2, 2, 2, 0, 3}) ar << v;
    if (padded)
        for (int32_t v : {1, 1, 1, 1}) ar << v;
}

} // namespace

TEST(SkinBitmapStore, RoundTripsAtEachStoredVersion) {
    struct kase {
        const char* what;
        int version, kind;
        bool padding;
    };
    const kase cases[] = {
        {"raw pixels", 94960, 0, false},
        {"a PNG block", 94961, 0, false},
        {"with padding", 95061, 0, true},
        {"with the kind", 95163, 0, true},
        {"a grey image", 95163, 1, true},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        strip in(c.kind);
        bytes b = stored(c.version, [&](CArchive& ar) { in.Serialize(ar); });
        CAnimBitmap out;
        ASSERT_TRUE(read_back(b, c.version, out));
        EXPECT_EQ(out.name, CString("knob"));
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.width, 2);
        EXPECT_EQ(out.height, 6);
        EXPECT_EQ(out.Pixels(), in.pixels);
        EXPECT_EQ(out.segment_count, 7);
        EXPECT_EQ(out.mode, 3);
        EXPECT_EQ(out.GetRange(), (std::pair<int, int>{2, 40}));
        EXPECT_EQ(out.handle_rect, CRect(0, 1, 2, 3));
        EXPECT_EQ(out.frame_height, 2);
        EXPECT_EQ(out.last_frame, 2);
        EXPECT_EQ(out.type, 0);
        // Padding adds to the frame: 2 + 1 + 2 wide and 2 + 3 + 4 high. The older versions do not
        // store it, which leaves the bare frame of 2 x 2.
        EXPECT_EQ(out.GetPaddedSize(), c.padding ? CSize(5, 9) : CSize(2, 2));
    }
    // Versions that cannot say an image is grey refuse to store one.
    strip grey(1);
    EXPECT_THROW(stored(95162, [&](CArchive& ar) { grey.Serialize(ar); }), CArchiveException);
}

TEST(SkinBitmapStore, BadStoredImagesHaveNoPixels) {
    const bytes png = qv::test::make_png(2, 2, 2, 8, bytes(12, 0x80));
    // The announced size n is independent of the bytes really written, so a case can make them
    // disagree. Height comes before width.
    auto png_form = [&](int32_t kind, int32_t n, const bytes& data) {
        return stored(95163, [&](CArchive& ar) {
            ar << int32_t(2) << int32_t(2) << CString("k") << kind << n;
            if (!data.empty()) ar.Write(data.data(), data.size());
            anim_fields(ar, true);
        });
    };
    // The announced pixel count m and the number of pixels written are separate, at four bytes a
    // pixel.
    auto raw_form = [&](int32_t w, int32_t h, int32_t m, size_t pixels) {
        return stored(94960, [&](CArchive& ar) {
            ar << h << w << CString("k") << m << int32_t(77);
            if (pixels) ar.Write(bytes(pixels * 4, 1).data(), pixels * 4);
            anim_fields(ar, false);
        });
    };
    struct kase {
        const char* what;
        bytes b;
        int version;
        bool pixels;
    };
    // A bad image must still be stepped over by its announced length, or the fields behind it
    // would be read from the wrong place. The negative size is the subtle case: -2 * -3 is 6 and
    // matches the count, yet it must be refused.
    const kase cases[] = {
        {"a good PNG block", png_form(0, int32_t(png.size()), png), 95163, true},
        {"a corrupt PNG block", png_form(0, 4, {1, 2, 3, 4}), 95163, false},
        {"a negative PNG size", png_form(0, -4, {}), 95163, false},
        {"a kind that is neither colour nor grey", png_form(7, int32_t(png.size()), png), 95163, false},
        {"good raw pixels", raw_form(2, 3, 6, 6), 94960, true},
        {"fewer raw pixels than the size", raw_form(2, 3, 5, 5), 94960, false},
        {"more raw pixels than the size", raw_form(2, 3, 7, 7), 94960, false},
        {"a negative size", raw_form(-2, -3, 6, 6), 94960, false},
        {"no raw pixels", raw_form(2, 3, 0, 0), 94960, false},
    };
    for (const kase& c : cases) {
        SCOPED_TRACE(c.what);
        CAnimBitmap out;
        ASSERT_TRUE(read_back(c.b, c.version, out)); // the fields after the image still read
        EXPECT_EQ(out.HasPixels(), c.pixels);
        EXPECT_EQ(out.width, c.pixels ? 2 : 0);
        EXPECT_EQ(out.segment_count, 9);
        EXPECT_EQ(out.type, 3);
    }

    // Pixels or PNG bytes announced beyond the end fail the read.
    CAnimBitmap out;
    // Here the length itself cannot be met. The raw form announces 1000 x 1000 pixels, a count
    // that agrees with its size, but only six follow.
    EXPECT_FALSE(read_back(png_form(0, 1 << 20, png), 95163, out));
    EXPECT_FALSE(read_back(raw_form(1000, 1000, 1000000, 6), 94960, out));
}

TEST(SkinBitmapStore, StoredGeometryIsKeptInsideTheImage) {
    bytes b = stored(95163, [](CArchive& ar) {
        ar << int32_t(4) << int32_t(2) << CString("k") << int32_t(0);
        bytes png = qv::test::make_png(2, 4, 2, 8, bytes(24, 0x80));
        ar << int32_t(png.size());
        ar.Write(png.data(), png.size());
        // handle beyond the image, frames of 0 x 0, last frame 99, negative padding
        for (int32_t v : {5, 1, 50, 0, -5, -5, 40, 40, 0, 0, 99, 1, -3, 0, 0, -1}) ar << v;
    });
    CAnimBitmap out;
    ASSERT_TRUE(read_back(b, 95163, out));
    // A frame side of 0 becomes 1. The image is 4 high, which gives four frames, so last frame 99
    // comes down to 3. The handle is cut to the image and the negative left padding becomes 0.
    EXPECT_EQ(out.frame_width, 1);
    EXPECT_EQ(out.frame_height, 1);
    EXPECT_EQ(out.last_frame, 3);
    EXPECT_EQ(out.handle_rect, CRect(0, 0, 2, 4));
    EXPECT_EQ(out.GetPaddingOffset(), CPoint(0, 0));
}

TEST(SkinBitmapStore, ReadAsAnObjectOfTheDocument) {
    // ReadObject finds the class by the name stored in the archive, so the classes must be
    // registered first.
    register_skin_bitmap_classes();
    strip in(0);
    // One scope covers both the writing and the reading, so the two agree on the version.
    document_version_scope scope(current_document_version);
    qv::patch::archive_writer w;
    w.new_object("CAnimBitmap", 1);
    in.Serialize(w.ar());
    bytes b = w.finish();
    CMemFile f(b.data(), b.size());
    CArchive ar(&f, CArchive::load);
    std::unique_ptr<CObject> o(ar.ReadObject(CAnimBitmap::ThisClass()));
    auto* image = dynamic_cast<CAnimBitmap*>(o.get());
    ASSERT_NE(image, nullptr);
    image->DecodeStored();
    EXPECT_EQ(image->Pixels(), in.pixels);
    EXPECT_EQ(image->last_frame, 2);
}

TEST(SkinBitmapStore, StoredPicturesAreDecodedAtFirstUseOnceForTheSameBytes) {
    strip colour(0), grey(1);
    const bytes b = stored(95163, [&](CArchive& ar) { colour.Serialize(ar); });
    const bytes g = stored(95163, [&](CArchive& ar) { grey.Serialize(ar); });
    // Counted beforehand, so that pictures held elsewhere do not disturb the comparison.
    const size_t cached = cached_skin_picture_count();
    {
        CAnimBitmap one, two, other;
        ASSERT_TRUE(read_back(b, 95163, one, false));
        ASSERT_TRUE(read_back(b, 95163, two, false));
        ASSERT_TRUE(read_back(g, 95163, other, false));
        EXPECT_TRUE(one.HasUndecodedPicture());
        EXPECT_FALSE(one.HasPixels());
        // The size stays 0 until the picture is decoded, so no caller may rely on it before
        // DecodeStored.
        EXPECT_EQ(one.width, 0);

        one.DecodeStored();
        two.DecodeStored();
        other.DecodeStored();
        EXPECT_FALSE(one.HasUndecodedPicture());
        EXPECT_EQ(one.Pixels(), colour.pixels);
        EXPECT_EQ(one.Pixels().data(), two.Pixels().data()); // one picture for both
        EXPECT_EQ(other.Pixels(), grey.pixels);
        // Three images but two pictures: one and two were read from the same bytes, while the grey
        // image has its own.
        EXPECT_EQ(cached_skin_picture_count(), cached + 2);
        // The stored geometry is kept inside the picture once it is there.
        EXPECT_EQ(two.width, 2);
        EXPECT_EQ(two.last_frame, 2);
        EXPECT_EQ(two.handle_rect, CRect(0, 1, 2, 3));
    }
    EXPECT_EQ(cached_skin_picture_count(), cached); // gone with their last images
}
