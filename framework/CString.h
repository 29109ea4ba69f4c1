/*
 * Holds each text as a single pointer to a Rep, a header of count, length and capacity with the
 * characters directly behind it. Reading goes through c_str() and GetLength(), which view() joins;
 * equality, order and hashing between two strings use that view, so they agree with one another.
 * Lengths and indices are int and count bytes, so a cut at an arbitrary index can split a
 * multibyte sequence.
 */
#pragma once
// Reference-counted byte string holding UTF-8 text. Copies share one buffer
// (atomic count), so passing names around never allocates; a write makes the
// buffer private first.

#include "framework/c_format.h"

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

class CString {
public:
    CString() noexcept;
    CString(const char* s);
    CString(const char* s, int len);
    CString(std::string_view s);
    CString(char c, int repeat = 1);
    CString(const CString& o) noexcept;
    CString(CString&& o) noexcept;
    ~CString();
    CString& operator=(const CString& o) noexcept;
    CString& operator=(CString&& o) noexcept;
    CString& operator=(const char* s);
    CString& operator=(char c);

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty();
    const char* c_str() const noexcept;
    // The pointer is borrowed from the buffer, so one taken from a temporary may dangle once the
    // full expression ends.
    operator const char*() const noexcept { return c_str(); }
    // The length is carried along, so a 0 byte inside the text does not end the view, as it would
    // for a reader of c_str().
    std::string_view view() const noexcept { return {c_str(), static_cast<size_t>(GetLength())}; }
    std::string str() const { return std::string(view()); }

    char GetAt(int i) const;
    char operator[](int i) const { return GetAt(i); }
    void SetAt(int i, char c);

    CString& operator+=(const CString& s);
    CString& operator+=(const char* s);
    CString& operator+=(char c);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);

    // Byte-wise comparisons.
    int Compare(const char* s) const noexcept;
    int CompareNoCase(const char* s) const noexcept; // ASCII letters only
    friend bool operator==(const CString& a, const CString& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CString& a, const char* b) noexcept { return a.Compare(b) == 0; }
    // string_view compares bytes as unsigned values, so valid UTF-8 texts sort by code point.
    friend bool operator<(const CString& a, const CString& b) noexcept { return a.view() < b.view(); }

    // Searches answer the byte index or -1.
    int Find(char c, int start = 0) const noexcept;
    int Find(const char* s, int start = 0) const noexcept;
    int ReverseFind(char c) const noexcept;
    int FindOneOf(const char* set) const noexcept;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    void MakeUpper(); // ASCII letters; multibyte sequences are left alone
    void MakeLower();
    void MakeReverse();
    void TrimLeft();
    void TrimRight();
    void Trim() {
        TrimRight();
        TrimLeft();
    }
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    // printf-style formatting in the C locale whatever the process locale.
    void Format(const char* fmt, ...) QV_PRINTF_FORMAT(2, 3);
    void FormatV(const char* fmt, va_list args);
    // Being static it has no implicit this, so the format is argument 1 here but argument 2 in
    // Format.
    static CString Formatted(const char* fmt, ...) QV_PRINTF_FORMAT(1, 2);

    // Direct buffer access, as the framework string offers it.
    char* GetBuffer(int min_length);
    void ReleaseBuffer(int new_length = -1);

    // UTF-16 conversion. Invalid UTF-8 bytes become U+FFFD.
    std::u16string to_utf16() const;
    static CString from_utf16(const char16_t* s, int units);
    static CString from_utf16(const std::u16string& s) {
        return from_utf16(s.data(), static_cast<int>(s.size()));
    }

private:
    struct Rep {
        std::atomic<int> refs;
        int length;
        int capacity;
        // this + 1 is the first byte past the header, so a Rep needs an allocation with room for
        // its characters behind it.
        char* data() { return reinterpret_cast<char*>(this + 1); }
    };
    Rep* rep_;

    static Rep* empty_rep() noexcept;
    static Rep* alloc_rep(int capacity);
    static void release(Rep* r) noexcept;
    void assign(const char* s, int len);
    void make_unique(int min_capacity);
    void set_length(int len);
};

namespace std {
// Hashes the same bytes operator== compares, so equal strings hash alike even when their buffers
// differ.
template <> struct hash<CString> {
    size_t operator()(const CString& s) const noexcept { return hash<string_view>()(s.view()); }
};
} // namespace std
