#pragma once
// How the five value types of per-program parameters and their metadata
// travel: in messages between the UI and DSP sides (my_stream) and in
// archives (documents and state chunks). Both twins use these, so the two
// sides always agree on the bytes.
//
//   type     message           archive          metadata in a message
//   short    2 bytes           int16            enum list (payload string)
//   CString  payload string    text record      file filter (payload string)
//   bool     1 byte, 0 or 1    1 byte           nothing
//   float    4 bytes           4-byte float     minimum, then maximum
//   int      4 bytes           int32            nothing
//
// Reads answer false (the stream is then failed) when the bytes are not
// there; a bool byte other than 0 reads as true.

#include "document/metadata.h"
#include "document/outside_value.h"
#include "engine/my_stream.h"
#include "framework/CArchive.h"
#include "framework/CString.h"

#include <cstdint>
#include <cstring>

template <class T> struct patch_value_codec;

template <> struct patch_value_codec<short> {
    static void write(my_output_stream& s, short v) { s.write(&v, 2); }
    static bool read(my_input_stream& s, short& v) {
        int16_t x = 0;
        if (s.read(&x, 2) < 2) return s.mark_failed(), false;
        v = x;
        return true;
    }
    static void store(CArchive& ar, short v) { ar << static_cast<int16_t>(v); }
    static void load(CArchive& ar, short& v) {
        int16_t x = 0;
        ar >> x;
        v = x;
    }
    static constexpr uint64_t min_archive_bytes = 2;
    static int32_t word(short v) { return v; }
};

template <> struct patch_value_codec<bool> {
    static void write(my_output_stream& s, bool v) {
        const uint8_t b = v ? 1 : 0;
        s.write(&b, 1);
    }
    static bool read(my_input_stream& s, bool& v) {
        uint8_t b = 0;
        if (s.read(&b, 1) < 1) return s.mark_failed(), false;
        v = b != 0;
        return true;
    }
    static void store(CArchive& ar, bool v) { ar << static_cast<uint8_t>(v ? 1 : 0); }
    static void load(CArchive& ar, bool& v) {
        uint8_t b = 0;
        ar >> b;
        v = b != 0;
    }
    static constexpr uint64_t min_archive_bytes = 1;
    static int32_t word(bool v) { return v ? 1 : 0; }
};

template <> struct patch_value_codec<float> {
    static void write(my_output_stream& s, float v) { s.write(&v, 4); }
    static bool read(my_input_stream& s, float& v) {
        float x = 0;
        if (s.read(&x, 4) < 4) return s.mark_failed(), false;
        v = x;
        return true;
    }
    static void store(CArchive& ar, float v) { ar << v; }
    static void load(CArchive& ar, float& v) { ar >> v; }
    static constexpr uint64_t min_archive_bytes = 4;
    static int32_t word(float v) {
        int32_t w = 0;
        std::memcpy(&w, &v, 4);
        return w;
    }
};

template <> struct patch_value_codec<int> {
    static void write(my_output_stream& s, int v) { s.write_int(v); }
    static bool read(my_input_stream& s, int& v) {
        int32_t x = 0;
        if (s.read(&x, 4) < 4) return s.mark_failed(), false;
        v = x;
        return true;
    }
    static void store(CArchive& ar, int v) { ar << static_cast<int32_t>(v); }
    static void load(CArchive& ar, int& v) {
        int32_t x = 0;
        ar >> x;
        v = x;
    }
    static constexpr uint64_t min_archive_bytes = 4;
    static int32_t word(int v) { return v; }
};

template <> struct patch_value_codec<CString> {
    static void write(my_output_stream& s, const CString& v) { s.write_string(v); }
    static bool read(my_input_stream& s, CString& v) { return s.read_string(v); }
    static void store(CArchive& ar, const CString& v) { ar << v; }
    static void load(CArchive& ar, CString& v) { ar >> v; }
    // The shortest text record is its one-byte length.
    static constexpr uint64_t min_archive_bytes = 1;
    static int32_t word(const CString&) { return 0; }
};

template <class Meta> struct patch_meta_codec;

template <> struct patch_meta_codec<MetaData_none> {
    static void write(my_output_stream&, const MetaData_none&) {}
    static bool read(my_input_stream&, MetaData_none&) { return true; }
};

template <> struct patch_meta_codec<MetaData_enum> {
    static void write(my_output_stream& s, const MetaData_enum& m) { s.write_string(m.GetEnumList()); }
    static bool read(my_input_stream& s, MetaData_enum& m) {
        CString list;
        if (!s.read_string(list)) return false;
        m.SetEnumList(list);
        return true;
    }
};

template <> struct patch_meta_codec<MetaData_filename> {
    static void write(my_output_stream& s, const MetaData_filename& m) { s.write_string(m.GetFileFilter()); }
    static bool read(my_input_stream& s, MetaData_filename& m) {
        CString filter;
        if (!s.read_string(filter)) return false;
        m.SetFileFilter(filter);
        return true;
    }
};

template <> struct patch_meta_codec<MetaData_float> {
    static void write(my_output_stream& s, const MetaData_float& m) {
        const float lo = m.GetMinimum(), hi = m.GetMaximum();
        s.write(&lo, 4);
        s.write(&hi, 4);
    }
    static bool read(my_input_stream& s, MetaData_float& m) {
        float lo = 0, hi = 0;
        if (s.read(&lo, 4) < 4 || s.read(&hi, 4) < 4) return s.mark_failed(), false;
        m.SetRange(lo, hi);
        return true;
    }
};

// The value as a number from 0 to 1 and back, for hosts and MIDI
// controllers. from answers false, and the caller keeps its value, for a
// normalised value that is not finite, and always for int and text values;
// others are kept to 0..1 first. A zero float range gives 0.
template <class T, class Meta> struct patch_value_scale;

template <> struct patch_value_scale<short, MetaData_enum> {
    static float to(short v, const MetaData_enum& m) { return m.ToNormalised(v); }
    static bool from(float n, const MetaData_enum& m, short& v) {
        if (!take_outside_normalised(n)) return false;
        v = static_cast<short>(m.FromNormalised(n));
        return true;
    }
};

template <> struct patch_value_scale<float, MetaData_float> {
    static float to(float v, const MetaData_float& m) { return m.ToNormalised(v); }
    static bool from(float n, const MetaData_float& m, float& v) {
        if (!take_outside_normalised(n)) return false;
        v = m.FromNormalised(n);
        return true;
    }
};

template <> struct patch_value_scale<bool, MetaData_none> {
    static float to(bool v, const MetaData_none&) { return v ? 1.0f : 0.0f; }
    static bool from(float n, const MetaData_none&, bool& v) {
        if (!take_outside_normalised(n)) return false;
        v = n >= 0.5f;
        return true;
    }
};

template <> struct patch_value_scale<int, MetaData_none> {
    static float to(int, const MetaData_none&) { return 0.0f; }
    static bool from(float, const MetaData_none&, int&) { return false; }
};

template <> struct patch_value_scale<CString, MetaData_filename> {
    static float to(const CString&, const MetaData_filename&) { return 0.0f; }
    static bool from(float, const MetaData_filename&, CString&) { return false; }
};
