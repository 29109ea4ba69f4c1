#pragma once
// The object archive: little-endian primitives, counted texts, counts and
// object references over a CFile. Loading archives come from outside (a
// patch file, a host's state chunk), so every length and count is checked
// against the bytes left before anything is allocated, nesting is bounded,
// and index entries are checked for kind.
//
// Object references (16-bit tag, little-endian):
//   0              null
//   0xFFFF         new class: schema (16), name length (16), name; then the object's data
//   0x8000 | i     a class introduced before, at index i; then the object's data
//   0x7FFF         a 32-bit tag follows: bit 31 set for a class index, else an object index
//   anything else  a back-reference to the object at that index
// Classes and objects share one index space starting at 1; a new object takes
// its index before it reads itself, so its parts can refer back to it.
//
// Ownership while loading: reading code that keeps an object as its owner
// reads it with operator>> or ReadObject (an owning read, which claims it);
// code that only points at an object reads it with ReadReference. An object
// can be claimed once, and never by a part of itself (an object it owns,
// directly or through its parts). An object still being read may be claimed
// by one it only points at: old documents end every object with a
// reference to its container, which may be read there for the first time. When a load fails
// (an exception leaves the outermost object read, or a read throws once an
// object was made), the archive deletes every object it made that nobody
// claimed; claimed objects go with their owners. After a failure every read
// throws again. On success unclaimed objects are left alone: TakeUnclaimed
// hands them to the caller.
//
// Texts are UTF-8 CStrings stored as their bytes; the wide form (marker
// 0xFFFE) is read as UTF-16 and converted. Nothing here depends on the locale.
// An archive and the objects it loads belong to one thread.

#include "framework/CObject.h"
#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <vector>

class CFile;

class CArchiveException : public std::exception {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    explicit CArchiveException(Cause cause, const CString& detail = CString());
    const char* what() const noexcept override { return text_.c_str(); }

    Cause m_cause;

private:
    CString text_;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };
    // Deepest nesting of new objects (an object inside an object being
    // read, and so on) a loading archive accepts.
    static constexpr int max_nesting = 512;
    // The largest index that a 16-bit tag can name.
    static constexpr uint32_t max_short_index = 0x7FFE;

    // The file is not owned. buffer_size is the size of the archive's buffer.
    CArchive(CFile* file, Mode mode, size_t buffer_size = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // A storing archive not closed is flushed (errors are lost: call Close).
    ~CArchive();

    bool IsLoading() const noexcept { return mode_ == load; }
    bool IsStoring() const noexcept { return mode_ == store; }
    CFile* GetFile() const noexcept { return file_; }
    // Storing: writes the buffer to the file (throws on failure).
    void Flush();
    // Flushes a storing archive and ends the archive; later calls throw.
    void Close();

    // Loading: bytes not yet read.
    uint64_t GetBytesLeft() const noexcept { return load_left_; }
    // Throws end-of-file unless count elements of at least element_bytes
    // each can still follow.
    void EnsureAvailable(uint64_t count, uint64_t element_bytes = 1);

    // Raw bytes. Read throws end-of-file, consuming nothing, when fewer than
    // count bytes are left.
    size_t Read(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);

    CArchive& operator>>(uint8_t& v) { return read_le(&v, 1); }
    CArchive& operator>>(int8_t& v) { return read_le(&v, 1); }
    CArchive& operator>>(char& v) { return read_le(&v, 1); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(uint16_t& v) { return read_le(&v, 2); }
    CArchive& operator>>(int16_t& v) { return read_le(&v, 2); }
    CArchive& operator>>(uint32_t& v) { return read_le(&v, 4); }
    CArchive& operator>>(int32_t& v) { return read_le(&v, 4); }
    CArchive& operator>>(float& v) { return read_le(&v, 4); }
    CArchive& operator>>(double& v) { return read_le(&v, 8); }
    CArchive& operator>>(CString& s);

    CArchive& operator<<(uint8_t v) { return write_le(&v, 1); }
    CArchive& operator<<(int8_t v) { return write_le(&v, 1); }
    CArchive& operator<<(char v) { return write_le(&v, 1); }
    CArchive& operator<<(bool v) { return *this << static_cast<uint8_t>(v ? 1 : 0); }
    CArchive& operator<<(uint16_t v) { return write_le(&v, 2); }
    CArchive& operator<<(int16_t v) { return write_le(&v, 2); }
    CArchive& operator<<(uint32_t v) { return write_le(&v, 4); }
    CArchive& operator<<(int32_t v) { return write_le(&v, 4); }
    CArchive& operator<<(float v) { return write_le(&v, 4); }
    CArchive& operator<<(double v) { return write_le(&v, 8); }
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const char* s) { return *this << CString(s); }
    // long is 64-bit here and 32-bit in the stored format: say which.
    CArchive& operator>>(long&) = delete;
    CArchive& operator<<(long) = delete;
    CArchive& operator>>(unsigned long&) = delete;
    CArchive& operator<<(unsigned long) = delete;

    // Counts of lists and arrays: 16-bit, 0xFFFF announcing a 32-bit count.
    // ReadCount checks that count elements of min_element_bytes can follow.
    uint32_t ReadCount(uint64_t min_element_bytes = 1);
    void WriteCount(uint32_t count);

    // Loading. An owning read: the caller becomes the object's owner. A null
    // reference gives nullptr. expected (may be nullptr) is the class the
    // object must be of, else bad-class.
    CObject* ReadObject(const CRuntimeClass* expected);
    // A read that does not take ownership (the object may be owned already).
    CObject* ReadReference(const CRuntimeClass* expected);
    template <class T> void ReadReference(T*& p) {
        static_assert(std::is_base_of_v<CObject, T>);
        p = static_cast<T*>(ReadReference(T::ThisClass()));
    }

    // Loading: makes the caller (the object whose record is being read) the
    // owner of an object that ReadReference gave, as an owning read would
    // have. Throws bad-index (failing the load) when the object has an owner
    // already or owns the caller (it would own an object that contains it).
    // False for an object this archive did not make.
    bool Claim(CObject* obj);

    // Loading: objects this archive made that nobody claimed (and are not
    // being read); the caller owns them from now on.
    std::vector<CObject*> TakeUnclaimed();
    // Loading, at the end of a load: deletes the objects nobody claimed,
    // last made first (a part before what it points back at).
    void DeleteUnclaimed() noexcept;

    // Called by ~CObject for objects this archive still tracks.
    void ObjectDestroyed(uint32_t index) noexcept;

private:
    struct entry {
        const CRuntimeClass* cls = nullptr; // class entries
        CObject* obj = nullptr;             // object entries
        bool is_class = false;
        bool alive = false;
        bool claimed = false;
        bool reading = false;
        uint32_t owner = 0; // the entry of the object that claimed it; 0 none
    };

    CArchive& read_le(void* v, size_t n);
    CArchive& write_le(const void* v, size_t n);
    void check_loading();
    void check_storing();
    void fill(void* dst, size_t n);
    [[noreturn]] void fail(CArchiveException::Cause cause, const CString& detail = CString());
    CObject* read_object(const CRuntimeClass* expected, bool owning);
    CObject* read_object_body(const CRuntimeClass* expected, bool owning);
    // The object being read claims the entry; refused when it has an owner
    // or is owned by that object.
    void claim(uint32_t index);
    uint32_t read_string_length(bool& wide);
    void discard_unclaimed() noexcept;
    void untrack_all() noexcept;

    CFile* file_;
    Mode mode_;
    bool closed_ = false;
    bool failed_ = false;
    CArchiveException::Cause fail_cause_ = CArchiveException::none;

    std::vector<uint8_t> buffer_;
    size_t buf_pos_ = 0; // loading: next unread byte; storing: bytes waiting
    size_t buf_end_ = 0; // loading: bytes in the buffer
    uint64_t load_left_ = 0;

    std::vector<entry> table_; // index 0 is the null reference
    std::vector<uint32_t> being_read_; // entries whose Serialize runs, outermost first
    int depth_ = 0;
};

// Owning read of an object of class T (or derived), as the stored formats'
// "object reference of class T".
template <class T, class = std::enable_if_t<std::is_base_of_v<CObject, T>>>
CArchive& operator>>(CArchive& ar, T*& p) {
    p = static_cast<T*>(ar.ReadObject(T::ThisClass()));
    return ar;
}
