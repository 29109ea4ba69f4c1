/*
 * Turns PNG bytes into plain 8-bit samples and back through WIC. Decoding opens the first frame,
 * looks its pixel format up in a table, copies the raw rows and sends them down one of three
 * paths: grey expansion, palette expansion or sample copying. Encoding writes one grey or BGRA
 * frame to a memory stream and copies the bytes out. Each public call starts COM for itself and
 * holds its interfaces in small owners that release them on every return; no state outlives a
 * call.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <wincodec.h>

#include "framework/gui/win32/wic_png.h"

#include <cstring>
#include <utility>

namespace qv::gui::wic {
namespace {

// COM for the calling thread, unless the host started it there already
// (in whichever mode: a thread of its own keeps its mode).
struct wic_com_scope {
    // On a thread where COM already runs in this mode the call still succeeds (S_FALSE) and must
    // be balanced. In another mode it fails, COM stays usable and no CoUninitialize is owed; hence
    // the test in the destructor.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~wic_com_scope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

// Owns one COM reference and releases it at the end of the scope. Do not copy one, as both copies
// would release, and call out() only while it is empty, as the old pointer would be overwritten
// unreleased.
template <class T> struct wic_ref {
    T* p = nullptr;
    ~wic_ref() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// Needs COM running on the thread, so a wic_com_scope must come first.
bool wic_factory(wic_ref<IWICImagingFactory>& f) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(f.out())));
}

// Grey of 1, 2, 4 or 8 bits (rows of whole bytes, high bits first) to 8
// bits, as libpng expands it: 1-bit by 255, 2-bit by 85, 4-bit by 17.
void wic_expand_grey(const std::vector<uint8_t>& rows, UINT stride, int bits, png_samples& out) {
    // The largest value a sample can hold, used both as the mask and as the divisor that scales it
    // to 255.
    const int max = (1 << bits) - 1;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int bit = x * bits;
            // With 2 bits and x = 5, bit is 10: byte 1 of the row, shifted right by 8 - 2 - 2 = 4.
            // A value of 2 there becomes 2 * 255 / 3 = 170.
            const int v = (rows[size_t(y) * stride + size_t(bit / 8)] >> (8 - bits - bit % 8)) & max;
            out.samples[size_t(y) * out.width + x] = uint8_t(v * 255 / max);
        }
}

// Indexed pixels through the palette: RGB, or RGBA when it has transparency.
bool wic_expand_palette(IWICImagingFactory* f, IWICBitmapFrameDecode* frame, const std::vector<uint8_t>& rows,
                        UINT stride, int bits, png_samples& out) {
    wic_ref<IWICPalette> palette;
    WICColor colours[256] = {};
    UINT count = 0;
    BOOL alpha = FALSE;
    if (FAILED(f->CreatePalette(palette.out())) || FAILED(frame->CopyPalette(palette.p)) ||
        FAILED(palette->GetColors(256, colours, &count)) || FAILED(palette->HasAlpha(&alpha)))
        return false;
    // The palette as a whole decides: one with alpha gives every pixel four channels, even the
    // opaque ones.
    out.channels = alpha ? 4 : 3;
    out.samples.assign(size_t(out.width) * out.height * out.channels, 0);
    const int max = (1 << bits) - 1;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int bit = x * bits;
            // The same bit arithmetic as for grey, but the value is an index and is not scaled.
            const unsigned i = (rows[size_t(y) * stride + size_t(bit / 8)] >> (8 - bits - bit % 8)) & max;
            // An index past the colours the palette returned becomes opaque black.
            const WICColor c = i < count ? colours[i] : 0xFF000000u;
            uint8_t* o = &out.samples[(size_t(y) * out.width + x) * out.channels];
            o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
            if (alpha) o[3] = uint8_t(c >> 24);
        }
    return true;
}

// Samples of one byte (order maps output channels to input ones) or of
// two little-endian bytes, of which the high one stays.
void wic_copy_samples(const std::vector<uint8_t>& rows, UINT stride, int in_channels, int bytes, const int* order,
                      png_samples& out) {
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* r = &rows[size_t(y) * stride];
        uint8_t* o = &out.samples[size_t(y) * out.width * out.channels];
        // The last byte of a little-endian sample is its high one. For 48-bit RGB, channel 1 reads
        // 1 * 2 + 2 - 1 = byte 3, the high byte of green; with one byte per sample the index is
        // just order[c].
        for (int x = 0; x < out.width; ++x, r += in_channels * bytes, o += out.channels)
            for (int c = 0; c < out.channels; ++c) o[c] = r[order[c] * bytes + bytes - 1];
    }
}

// How to read one WIC pixel format. An indexed format has 0 output channels here, since the number
// is known only once its palette has been read.
struct wic_layout {
    const GUID* format;
    int bits;        // per pixel
    int channels;    // of the output
    int in_channels; // of the input
    int bytes;       // per input sample
    int order[4];
    bool grey;
    bool indexed;
};

// The formats accepted from the decoder. 16-bit grey is not marked grey: it needs no bit expansion
// and goes through the sample copy, which keeps the high byte. The BGR orders swap red and blue.
const wic_layout wic_layouts[] = {
    {&GUID_WICPixelFormatBlackWhite, 1, 1, 1, 1, {0}, true, false},
    {&GUID_WICPixelFormat2bppGray, 2, 1, 1, 1, {0}, true, false},
    {&GUID_WICPixelFormat4bppGray, 4, 1, 1, 1, {0}, true, false},
    {&GUID_WICPixelFormat8bppGray, 8, 1, 1, 1, {0}, true, false},
    {&GUID_WICPixelFormat16bppGray, 16, 1, 1, 2, {0}, false, false},
    {&GUID_WICPixelFormat1bppIndexed, 1, 0, 1, 1, {0}, false, true},
    {&GUID_WICPixelFormat2bppIndexed, 2, 0, 1, 1, {0}, false, true},
    {&GUID_WICPixelFormat4bppIndexed, 4, 0, 1, 1, {0}, false, true},
    {&GUID_WICPixelFormat8bppIndexed, 8, 0, 1, 1, {0}, false, true},
    {&GUID_WICPixelFormat24bppBGR, 24, 3, 3, 1, {2, 1, 0}, false, false},
    {&GUID_WICPixelFormat32bppBGRA, 32, 4, 4, 1, {2, 1, 0, 3}, false, false},
    {&GUID_WICPixelFormat48bppRGB, 48, 3, 3, 2, {0, 1, 2}, false, false},
    {&GUID_WICPixelFormat64bppRGBA, 64, 4, 4, 2, {0, 1, 2, 3}, false, false},
};

// Always false, so a caller can set the reason and return in one statement. why may be null.
bool wic_fail(CString* why, const char* text) {
    if (why) *why = text;
    return false;
}

bool wic_read_frame(IWICImagingFactory* f, IWICBitmapFrameDecode* frame, png_samples& out, CString* why) {
    UINT w = 0, h = 0;
    WICPixelFormatGUID format{};
    if (FAILED(frame->GetSize(&w, &h)) || FAILED(frame->GetPixelFormat(&format)) || w == 0 || h == 0)
        return wic_fail(why, "no picture in the data");
    const wic_layout* l = nullptr;
    for (const wic_layout& c : wic_layouts)
        if (IsEqualGUID(*c.format, format)) l = &c;
    // A format outside the table is refused rather than converted.
    if (!l) return wic_fail(why, "a pixel format the decoder does not explain");
    out.width = int(w), out.height = int(h);
    // Rows are padded to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes.
    const UINT stride = (w * UINT(l->bits) + 7) / 8;
    std::vector<uint8_t> rows(size_t(stride) * h);
    if (FAILED(frame->CopyPixels(nullptr, stride, UINT(rows.size()), rows.data())))
        return wic_fail(why, "no pixels");
    // Goes before the channels are set below, because the palette path sizes the samples itself.
    if (l->indexed) return wic_expand_palette(f, frame, rows, stride, l->bits, out) || wic_fail(why, "no palette");
    out.channels = l->channels;
    out.samples.assign(size_t(w) * h * size_t(out.channels), 0);
    if (l->grey)
        wic_expand_grey(rows, stride, l->bits, out);
    else
        wic_copy_samples(rows, stride, l->in_channels, l->bytes, l->order, out);
    return true;
}

} // namespace

bool decode_png(const uint8_t* data, size_t size, png_samples& out, CString* why) {
    out = png_samples{};
    // The stream takes its length as a DWORD, so longer data is refused before the cast could cut
    // it.
    if (!data || size == 0 || size > MAXDWORD) return wic_fail(why, "no PNG data");
    // Declared before the interfaces so that it is destroyed after them: they must be released
    // while COM still runs.
    wic_com_scope com;
    wic_ref<IWICImagingFactory> f;
    wic_ref<IWICStream> stream;
    wic_ref<IWICBitmapDecoder> decoder;
    wic_ref<IWICBitmapFrameDecode> frame;
    if (!wic_factory(f) || FAILED(f->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), DWORD(size))))
        return wic_fail(why, "the imaging component is missing");
    // The PNG decoder alone: no other format passes for a PNG picture.
    if (FAILED(f->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())))
        return wic_fail(why, "the imaging component has no PNG decoder");
    if (FAILED(decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.out())))
        return wic_fail(why, "the decoder refuses it");
    // The stream reads the caller's bytes in place, and the decoder may fetch them as late as
    // CopyPixels, so stream and data must last through this call.
    const bool ok = wic_read_frame(f.p, frame.p, out, why);
    // A failure after the extent was set would leave a half-filled result; the caller gets an
    // empty one.
    if (!ok) out = png_samples{};
    return ok;
}

namespace {

bool wic_write_frame(IWICImagingFactory* f, IStream* stream, int width, int height, int channels,
                     const uint8_t* samples) {
    wic_ref<IWICBitmapEncoder> encoder;
    wic_ref<IWICBitmapFrameEncode> frame;
    wic_ref<IPropertyBag2> options;
    if (FAILED(f->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())) || FAILED(frame->Initialize(options.p)) ||
        FAILED(frame->SetSize(UINT(width), UINT(height))))
        return false;
    const GUID wanted = channels == 1 ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat32bppBGRA;
    WICPixelFormatGUID format = wanted;
    // SetPixelFormat may answer with the nearest format it supports instead. Writing our bytes
    // under another layout would garble the picture, so that counts as failure.
    if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, wanted)) return false;
    // A copy, since the channel swap below must not change the caller's samples.
    std::vector<uint8_t> pixels(samples, samples + size_t(width) * height * channels);
    if (channels == 4)
        for (size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]); // RGBA to BGRA
    const UINT stride = UINT(width * channels);
    // The order matters: the pixels, then the frame, then the encoder, whose commit completes the
    // file in the stream.
    return SUCCEEDED(frame->WritePixels(UINT(height), stride, UINT(pixels.size()), pixels.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

bool encode_png(int width, int height, int channels, const uint8_t* samples, std::vector<uint8_t>& out) {
    out.clear();
    if (!samples || width < 1 || height < 1 || (channels != 1 && channels != 4)) return false;
    wic_com_scope com;
    wic_ref<IWICImagingFactory> f;
    wic_ref<IStream> stream;
    // TRUE makes the stream own its memory and free it at the last release, so the handle fetched
    // below is not freed here.
    if (!wic_factory(f) || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()))) return false;
    if (!wic_write_frame(f.p, stream.p, width, height, channels, samples)) return false;
    STATSTG st{};
    HGLOBAL memory = nullptr;
    // The length comes from the stream, because the memory block itself may be larger than what
    // was written.
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.p, &memory))) return false;
    const void* bytes = GlobalLock(memory);
    if (!bytes) return false;
    out.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + st.cbSize.QuadPart);
    GlobalUnlock(memory);
    return true;
}

} // namespace qv::gui::wic
