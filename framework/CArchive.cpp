/*
 * Moves typed values through one buffer to or from a CFile and, when loading, rebuilds a graph of
 * objects. Primitives, texts and counts all pass through Read or Write; Read checks load_left_
 * before fill copies anything. An object read goes through read_object, which keeps the nesting
 * depth and the failure state, to read_object_body, which enters the object in table_ and calls
 * its Serialize, and that may read further objects the same way. A failure is remembered, so later
 * reads throw, and the objects without an owner are deleted only once the outermost read has
 * unwound.
 */
#include "framework/CArchive.h"
#include "framework/CFile.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the archive copies little-endian values as they are");

namespace {
constexpr uint16_t null_tag = 0;
// This value has the class_tag bit set too, so a reader must rule it out before testing that bit.
// In the same way 0x7FFF would pass for object index 32767, which is why it is tested first.
constexpr uint16_t new_class_tag = 0xFFFF;
constexpr uint16_t class_tag = 0x8000;
constexpr uint16_t big_object_tag = 0x7FFF;
constexpr uint32_t big_class_tag = 0x80000000u;

const char* cause_text(CArchiveException::Cause c) {
    switch (c) {
    case CArchiveException::none:
        return "no error";
    case CArchiveException::readOnly:
        return "writing to an archive opened for loading";
    case CArchiveException::endOfFile:
        return "the archive ended early";
    case CArchiveException::writeOnly:
        return "reading from an archive opened for storing";
    case CArchiveException::badIndex:
        return "bad object or class index";
    case CArchiveException::badClass:
        return "bad class";
    case CArchiveException::badSchema:
        return "bad schema";
    default:
        return "archive error";
    }
}
} // namespace

CArchiveException::CArchiveException(Cause cause, const CString& detail) : m_cause(cause) {
    text_ = cause_text(cause);
    if (!detail.IsEmpty()) text_ += CString(": ") + detail;
}

CArchive::CArchive(CFile* file, Mode mode, size_t buffer_size)
    : file_(file), mode_(mode), buffer_(std::max<size_t>(buffer_size, 64)) {
    table_.emplace_back(); // index 0: the null reference
    if (mode_ == load && file_) {
        // Only what follows the file's current position counts, so an archive may start in the
        // middle of a file: length 100 at position 40 leaves 60. A position past the end gives 0
        // instead of wrapping to a huge number.
        uint64_t len = file_->GetLength(), pos = file_->GetPosition();
        load_left_ = len > pos ? len - pos : 0;
    }
}

CArchive::~CArchive() {
    if (mode_ == store && !closed_) {
        // An exception must not leave a destructor, since that would end the program.
        try {
            Flush();
        } catch (...) {
        }
    }
    // Loaded objects usually outlive the archive; without this their destructors would report to
    // an archive that is gone.
    untrack_all();
}

void CArchive::Flush() {
    if (mode_ != store || closed_ || buf_pos_ == 0) return;
    size_t n = buf_pos_;
    // Emptied before the write, so that if the write throws, the destructor's flush does not send
    // the same bytes again.
    buf_pos_ = 0;
    file_->Write(buffer_.data(), n);
}

void CArchive::Close() {
    if (closed_) return;
    // Set before the write below: if that throws, the archive still counts as closed and the
    // destructor does not try again.
    closed_ = true;
    if (mode_ == store) {
        size_t n = buf_pos_;
        buf_pos_ = 0;
        if (n) file_->Write(buffer_.data(), n);
        return;
    }
    // Give the bytes read ahead back to the file, so it stands where the
    // archive stopped.
    if (buf_end_ > buf_pos_) {
        // With 4096 bytes buffered and 100 used, this moves the file back by 3996. A failing seek
        // is ignored, as the values already read stay valid.
        try {
            file_->Seek(-static_cast<int64_t>(buf_end_ - buf_pos_), CFile::current);
        } catch (...) {
        }
    }
    buf_pos_ = buf_end_ = 0;
    untrack_all();
}

void CArchive::check_loading() {
    if (closed_) throw CArchiveException(CArchiveException::genericException, "the archive is closed");
    if (mode_ != load) throw CArchiveException(CArchiveException::writeOnly);
    if (failed_) throw CArchiveException(fail_cause_, "an earlier read failed");
}

void CArchive::check_storing() {
    if (closed_) throw CArchiveException(CArchiveException::genericException, "the archive is closed");
    if (mode_ != store) throw CArchiveException(CArchiveException::readOnly);
}

// Inside an object read nothing is deleted yet, because the Serialize calls of enclosing objects
// are still on the stack; read_object cleans up when the outermost one ends.
void CArchive::fail(CArchiveException::Cause cause, const CString& detail) {
    failed_ = true;
    fail_cause_ = cause;
    if (depth_ == 0) discard_unclaimed();
    throw CArchiveException(cause, detail);
}

void CArchive::EnsureAvailable(uint64_t count, uint64_t element_bytes) {
    check_loading();
    // Divides instead of multiplying, so a huge count cannot overflow and slip through. With 10
    // bytes left and 4-byte elements, 10 / 4 = 2, so a count of 3 fails. An element size of 0
    // turns the check off.
    if (element_bytes != 0 && count > load_left_ / element_bytes)
        fail(CArchiveException::endOfFile, CString::Formatted("%llu x %llu bytes announced, %llu left",
                                                              static_cast<unsigned long long>(count),
                                                              static_cast<unsigned long long>(element_bytes),
                                                              static_cast<unsigned long long>(load_left_)));
}

// Expects the caller to have checked n against load_left_. It drains the buffer first: with 96
// bytes buffered, a 4096-byte buffer and 5000 wanted, 96 are copied and the other 4904 are read
// straight into dst.
void CArchive::fill(void* dst, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    while (n > 0) {
        size_t avail = buf_end_ - buf_pos_;
        if (avail == 0) {
            if (n >= buffer_.size()) {
                if (file_->Read(d, n) != n)
                    fail(CArchiveException::endOfFile, "the file is shorter than it was");
                load_left_ -= n;
                return;
            }
            // load_left_ also counts buffered bytes, but the buffer is empty here, so it is
            // exactly what may still come from the file; the limit keeps reads within the length
            // measured at the start.
            size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), load_left_));
            size_t got = file_->Read(buffer_.data(), want);
            // A short read is fine, since the loop comes round for the rest; only a read of
            // nothing is an error.
            if (got == 0) fail(CArchiveException::endOfFile, "the file is shorter than it was");
            buf_pos_ = 0;
            buf_end_ = got;
            avail = got;
        }
        size_t k = std::min(avail, n);
        std::memcpy(d, buffer_.data() + buf_pos_, k);
        buf_pos_ += k;
        d += k;
        n -= k;
        load_left_ -= k;
    }
}

size_t CArchive::Read(void* buffer, size_t count) {
    check_loading();
    if (count > load_left_)
        fail(CArchiveException::endOfFile, CString::Formatted("%zu bytes wanted, %llu left", count,
                                                              static_cast<unsigned long long>(load_left_)));
    fill(buffer, count);
    return count;
}

void CArchive::Write(const void* buffer, size_t count) {
    check_storing();
    if (count == 0) return; // an empty field may come with no buffer at all
    if (count > buffer_.size() - buf_pos_) {
        // What waits must reach the file first to keep the order. With 4000 of 4096 bytes in use,
        // a write of 200 flushes and is then buffered, while one of 5000 flushes and goes directly
        // to the file.
        Flush();
        if (count >= buffer_.size()) {
            file_->Write(buffer, count);
            return;
        }
    }
    std::memcpy(buffer_.data() + buf_pos_, buffer, count);
    buf_pos_ += count;
}

CArchive& CArchive::read_le(void* v, size_t n) {
    Read(v, n);
    return *this;
}

CArchive& CArchive::write_le(const void* v, size_t n) {
    Write(v, n);
    return *this;
}

CArchive& CArchive::operator>>(bool& v) {
    // Read as a byte first, because a bool holding a stored value such as 2 would be undefined
    // behaviour; any nonzero byte is true.
    uint8_t b;
    *this >> b;
    v = b != 0;
    return *this;
}

// ------------------------------------------------------------------ texts

uint32_t CArchive::read_string_length(bool& wide) {
    // The prefix widens in steps: a byte below 0xFF is the length itself, 0xFF announces 16 bits,
    // and 0xFFFF there announces 32. A length of 300 is thus stored as FF 2C 01.
    wide = false;
    uint8_t b;
    *this >> b;
    if (b < 0xFF) return b;
    uint16_t w;
    *this >> w;
    if (w == 0xFFFE) {
        // UTF-16 text: the length prefix starts again, counted in units.
        wide = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    // After the wide marker a second 0xFFFE is no marker but a plain length of 65534 units.
    if (w < 0xFFFF) return w;
    uint32_t d;
    *this >> d;
    return d;
}

CArchive& CArchive::operator>>(CString& s) {
    bool wide;
    uint32_t len = read_string_length(wide);
    EnsureAvailable(len, wide ? 2 : 1);
    // CString takes its lengths as int, so a larger value would turn negative in the casts below.
    if (len > static_cast<uint32_t>(INT_MAX))
        fail(CArchiveException::genericException, "text too long for this system");
    if (!wide) {
        // Filled apart from s, so the caller's text stays as it was if the read throws.
        CString t;
        char* p = t.GetBuffer(static_cast<int>(len));
        Read(p, len);
        t.ReleaseBuffer(static_cast<int>(len));
        s = t;
    } else {
        // len counts 16-bit units, hence twice as many bytes; they need no swapping on a
        // little-endian machine.
        std::u16string u(len, u'\0');
        Read(u.data(), static_cast<size_t>(len) * 2);
        s = CString::from_utf16(u);
    }
    return *this;
}

CArchive& CArchive::operator<<(const CString& s) {
    uint32_t len = static_cast<uint32_t>(s.GetLength());
    // The 16-bit form stops at 0xFFFD because 0xFFFE would be read back as the wide marker: length
    // 65533 takes a 3-byte prefix, 65534 one of 7 bytes.
    if (len < 0xFF) {
        *this << static_cast<uint8_t>(len);
    } else if (len < 0xFFFE) {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(len);
    } else {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << len;
    }
    Write(s.c_str(), len);
    return *this;
}

// ----------------------------------------------------------------- counts

uint32_t CArchive::ReadCount(uint64_t min_element_bytes) {
    uint16_t w;
    *this >> w;
    uint32_t n = w;
    // Unlike in text lengths, 0xFFFE is an ordinary count here; only 0xFFFF announces more.
    if (w == 0xFFFF) *this >> n;
    EnsureAvailable(n, min_element_bytes);
    return n;
}

void CArchive::WriteCount(uint32_t count) {
    // A count of exactly 65535 must take the long form, as its short form is the announcement
    // itself.
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF) << count;
    }
}

// ---------------------------------------------------------------- objects

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    return read_object(expected, true);
}

CObject* CArchive::ReadReference(const CRuntimeClass* expected) {
    return read_object(expected, false);
}

CObject* CArchive::read_object(const CRuntimeClass* expected, bool owning) {
    check_loading();
    ++depth_;
    // An exception skips the pop in read_object_body, so the handlers cut the stack back to this
    // size; otherwise later claims would name the wrong owner.
    const size_t open_reads = being_read_.size();
    CObject* result;
    try {
        result = read_object_body(expected, owning);
    } catch (const CArchiveException& e) {
        --depth_;
        being_read_.resize(open_reads);
        // Marks the load as failed even when the exception did not come from fail, for example one
        // thrown by the file or by a Serialize. The first cause is kept, since it is the one later
        // reads report.
        failed_ = true;
        if (fail_cause_ == CArchiveException::none) fail_cause_ = e.m_cause;
        if (depth_ == 0) discard_unclaimed();
        throw;
    } catch (...) {
        --depth_;
        being_read_.resize(open_reads);
        failed_ = true;
        if (fail_cause_ == CArchiveException::none) fail_cause_ = CArchiveException::genericException;
        if (depth_ == 0) discard_unclaimed();
        throw;
    }
    --depth_;
    return result;
}

// Walks from the claimer up through its owners and refuses if it meets the claimed object, itself
// included. The walk ends because no claim that closes a loop is ever recorded. An object is
// claimed only after its Serialize: if object 2, read as a part of 1, claims 1 meanwhile, that
// passes, but the claim of 2 by 1 then finds 2 above 1 and fails.
void CArchive::claim(uint32_t index) {
    // The claimer is the object whose record is being read; none at the top.
    const uint32_t claimer = being_read_.empty() ? 0 : being_read_.back();
    entry& e = table_[index];
    if (e.claimed) fail(CArchiveException::badIndex, CString::Formatted("object %u has an owner", index));
    // An object may be claimed while it is still being read (an object it
    // only points at lists it as a part), but never by one of its own parts.
    for (uint32_t at = claimer; at != 0; at = table_[at].owner)
        if (at == index)
            fail(CArchiveException::badIndex,
                 CString::Formatted("object %u would own an object that contains it", index));
    e.claimed = true;
    e.owner = claimer;
}

CObject* CArchive::read_object_body(const CRuntimeClass* expected, bool owning) {
    uint16_t wtag;
    *this >> wtag;
    uint32_t index = wtag;
    bool new_class = wtag == new_class_tag;
    bool class_ref = false;
    if (wtag == big_object_tag) {
        uint32_t big;
        *this >> big;
        // The top bit picks the kind and the rest is the index: 0x80010000 means the class at
        // index 65536. In the short form, 0x8003 means the class at index 3.
        class_ref = (big & big_class_tag) != 0;
        index = big & ~big_class_tag;
    } else if (!new_class && (wtag & class_tag)) {
        class_ref = true;
        index = wtag & ~class_tag;
    }

    if (!new_class && !class_ref) {
        // Null is accepted whatever class is expected, so callers must be ready for nullptr.
        if (index == null_tag) return nullptr;
        if (index >= table_.size())
            fail(CArchiveException::badIndex,
                 CString::Formatted("reference to index %u, only %zu read", index, table_.size() - 1));
        entry& e = table_[index];
        if (e.is_class)
            fail(CArchiveException::badIndex, CString::Formatted("index %u names a class", index));
        if (!e.alive)
            fail(CArchiveException::badIndex, CString::Formatted("index %u names a deleted object", index));
        if (expected && !e.obj->IsKindOf(expected))
            fail(CArchiveException::badClass,
                 CString::Formatted("a %s where a %s is expected", e.obj->GetRuntimeClass()->m_lpszClassName,
                                    expected->m_lpszClassName));
        // A second owning read of the same object fails here, so two owners can never both delete
        // it.
        if (owning) claim(index);
        return e.obj;
    }

    const CRuntimeClass* cls;
    if (new_class) {
        uint16_t schema, len;
        *this >> schema >> len;
        EnsureAvailable(len);
        std::string name(len, '\0');
        Read(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        if (!cls) fail(CArchiveException::badClass, CString("unknown class '") + CString(name) + "'");
        // Versionable classes pass with any schema; the others must match exactly, as their
        // records have one layout.
        if (!cls->IsVersionable() && schema != cls->StoredSchema())
            fail(CArchiveException::badSchema,
                 CString::Formatted("%s stored with schema %u, expected %u", cls->m_lpszClassName, schema,
                                    cls->StoredSchema()));
        // The class takes its index before its object does: the first new object in an archive has
        // its class at index 1 and itself at 2.
        entry ce;
        ce.cls = cls;
        ce.is_class = true;
        table_.push_back(ce);
    } else {
        if (index == 0 || index >= table_.size() || !table_[index].is_class)
            fail(CArchiveException::badIndex, CString::Formatted("class reference %u names no class", index));
        cls = table_[index].cls;
    }
    if (expected && !cls->IsDerivedFrom(expected))
        fail(CArchiveException::badClass,
             CString::Formatted("a %s where a %s is expected", cls->m_lpszClassName,
                                expected->m_lpszClassName));
    // Each level recurses through Serialize, so this bounds the stack. The outermost read has
    // depth 1, so the 513th level fails; nulls and back-references have returned before this
    // point.
    if (depth_ > max_nesting)
        fail(CArchiveException::genericException,
             CString::Formatted("objects nested deeper than %d", max_nesting));

    table_.emplace_back(); // room first, so a made object is always tracked
    uint32_t obj_index = static_cast<uint32_t>(table_.size() - 1);
    CObject* obj = cls->CreateObject();
    if (!obj) {
        table_.pop_back();
        fail(CArchiveException::badClass, CString(cls->m_lpszClassName) + " cannot be created");
    }
    entry& e = table_[obj_index];
    e.obj = obj;
    e.alive = true;
    e.reading = true;
    // Lets the object's destructor report back, so table_ never keeps a pointer to a deleted
    // object.
    obj->load_tracker_ = this;
    obj->load_index_ = obj_index;

    being_read_.push_back(obj_index);
    obj->Serialize(*this);
    // Popped before the claim below, so that the enclosing object becomes the owner and not the
    // object itself.
    being_read_.pop_back();

    // Looked up again because nested reads may have grown table_ and moved its entries, leaving e
    // dangling.
    entry& done = table_[obj_index];
    done.reading = false;
    // A Serialize may have caught a failed read and returned normally; the load must fail all the
    // same.
    if (failed_) throw CArchiveException(fail_cause_, "an earlier read failed");
    if (!done.alive) fail(CArchiveException::badIndex, "an object was deleted while it was read");
    if (owning) claim(obj_index);
    return obj;
}

bool CArchive::Claim(CObject* obj) {
    check_loading();
    if (!obj || obj->load_tracker_ != this || obj->load_index_ >= table_.size()) return false;
    // The entry must still hold this very object, or the index says nothing about it.
    entry& e = table_[obj->load_index_];
    if (e.is_class || !e.alive || e.obj != obj) return false;
    claim(obj->load_index_);
    return true;
}

void CArchive::DeleteUnclaimed() noexcept {
    if (mode_ == load) discard_unclaimed();
}

std::vector<CObject*> CArchive::TakeUnclaimed() {
    std::vector<CObject*> out;
    for (entry& e : table_) {
        if (!e.is_class && e.alive && !e.claimed && !e.reading) {
            // Marked as claimed so that neither a later cleanup nor a second call touches what the
            // caller now owns.
            e.claimed = true;
            out.push_back(e.obj);
        }
    }
    return out;
}

// Also runs for each delete in discard_unclaimed. The index stays in use, so that later indexes
// keep their meaning, and a back-reference to it is refused.
void CArchive::ObjectDestroyed(uint32_t index) noexcept {
    if (index < table_.size() && !table_[index].is_class) {
        table_[index].alive = false;
        table_[index].obj = nullptr;
    }
}

void CArchive::discard_unclaimed() noexcept {
    // Last made first: a part goes before whatever it points back at.
    for (size_t i = table_.size(); i-- > 1;) {
        // The index runs from the last entry down to 1 and skips the null entry: a table of 3
        // visits 2, then 1. Claimed objects are left to their owners, and alive is tested at every
        // step because an earlier delete may have taken this object along.
        entry& e = table_[i];
        if (e.is_class || !e.alive || e.claimed) continue;
        delete e.obj; // its destructor marks the entry (and any it owned) dead
    }
}

void CArchive::untrack_all() noexcept {
    for (entry& e : table_) {
        if (!e.is_class && e.alive && e.obj) e.obj->load_tracker_ = nullptr;
    }
}
