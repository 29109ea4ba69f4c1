/*
 * Implements byte streams over a disk descriptor and over a memory block behind one virtual
 * interface, with failures carried by an exception that holds a cause, a path and an errno value.
 * Open reports failure by returning false and filling the caller's exception, while reads, writes
 * and seeks throw. A negative fd_ means that no disk file is open. The memory variant keeps
 * position_ apart from length_, so a seek beyond the end allocates nothing until a write fills the
 * gap.
 */
#include "framework/CFile.h"
#include "framework/os.h"
#include "framework/os_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Folds several errno values into one cause, so a caller that needs the detail reads m_lOsError.
// ENOTDIR counts as not found because a parent in the path is no folder.
CFileException::Cause cause_of(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return CFileException::accessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return CFileException::diskFull;
    default:
        return CFileException::genericException;
    }
}

const char* cause_text(CFileException::Cause c) {
    switch (c) {
    case CFileException::none:
        return "no error";
    case CFileException::fileNotFound:
        return "file not found";
    case CFileException::accessDenied:
        return "access denied";
    case CFileException::diskFull:
        return "disk full";
    case CFileException::badSeek:
        return "bad seek";
    case CFileException::endOfFile:
        return "write beyond the end of a fixed block";
    case CFileException::notRegular:
        return "not a regular file";
    default:
        return "file error";
    }
}
} // namespace

// Builds the whole message here so that what() can just hand out a pointer. ENOENT on a.txt gives
// "file not found: a.txt (No such file or directory)"; an empty name or a zero os_error drops its
// part.
CFileException::CFileException(Cause cause, const CString& file_name, int os_error)
    : m_cause(cause), m_strFileName(file_name), m_lOsError(os_error) {
    text_ = cause_text(cause);
    if (!file_name.IsEmpty()) text_ += CString(": ") + file_name;
    if (os_error) text_ += CString(" (") + std::strerror(os_error) + ")";
}

qv::file_refusal CFileException::refusal() const {
    switch (m_cause) {
    case none: return {};
    case fileNotFound: return {qv::file_refusal::missing, m_strFileName, {}};
    case notRegular: return {qv::file_refusal::not_regular, m_strFileName, {}};
    // Causes without a refusal of their own become unreadable, explained by the system's text when
    // there is an errno and by the cause's text otherwise.
    default:
        return {qv::file_refusal::unreadable, m_strFileName,
                m_lOsError ? CString(std::strerror(m_lOsError)) : CString(cause_text(m_cause))};
    }
}

CFile::~CFile() {
    if (fd_ >= 0) qv::close_descriptor(fd_);
}

bool CFile::Open(const CString& path, unsigned flags, CFileException* error) {
    // An earlier file is given up first, even if the new open then fails.
    if (fd_ >= 0) qv::close_descriptor(fd_);
    fd_ = -1;
    path_ = path;
    // modeRead is zero, so reading only shows as the absence of the writing and creating flags.
    // path_ must be set by now, since open_for_reading takes it from there.
    if (!(flags & (modeWrite | modeReadWrite | modeCreate))) return open_for_reading(error);
    unsigned oflags = (flags & modeReadWrite) ? qv::open_read_write : (flags & modeWrite) ? qv::open_write : qv::open_read;
    if (flags & modeCreate) {
        oflags |= qv::open_create;
        // modeNoTruncate matters only together with modeCreate.
        if (!(flags & modeNoTruncate)) oflags |= qv::open_truncate;
    }
    // Not blocking on a planted FIFO either; the mode is cleared once the
    // file is known to be a regular one.
    const bool regular_only = (flags & (modeNoFollow | modeRegularOnly)) != 0;
    if (flags & modeNoFollow) oflags |= qv::open_no_follow;
    if (regular_only) oflags |= qv::open_no_block;
    int fd = qv::open_descriptor(qv::native_path(path), oflags);
    if (fd >= 0 && regular_only) {
        qv::file_status st;
        // The status comes from the open descriptor, not from the path, so it describes the very
        // file that was opened.
        if (!qv::status_of(fd, st) || !st.regular) {
            qv::close_descriptor(fd);
            fd = -1;
            // Set after the close, which may itself change errno; cause_of turns it into
            // accessDenied below.
            errno = EACCES;
        } else {
            qv::set_blocking(fd);
        }
    }
    if (fd < 0) {
        if (error) *error = CFileException(cause_of(errno), path, errno);
        return false;
    }
    fd_ = fd;
    return true;
}

bool CFile::open_for_reading(CFileException* error) {
    qv::file_refusal why;
    fd_ = qv::open_input(path_, &why);
    if (fd_ >= 0) return true;
    // Saved at once, since building the exceptions below may change errno.
    const int err = errno;
    if (error) {
        if (why.why == qv::file_refusal::missing)
            *error = CFileException(CFileException::fileNotFound, path_, err);
        else if (why.why == qv::file_refusal::not_regular)
            *error = CFileException(CFileException::notRegular, path_);
        else
            *error = CFileException(cause_of(err), path_, err);
    }
    return false;
}

void CFile::fail(int err) const {
    throw CFileException(cause_of(err), path_, err);
}

// One system read may bring less than asked, so this loops until count is reached or a read of 0
// marks the end. An error throws even when earlier bytes have already arrived in buffer.
size_t CFile::Read(void* buffer, size_t count) {
    if (fd_ < 0) throw CFileException(CFileException::genericException, path_);
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        const ptrdiff_t n = qv::read_descriptor(fd_, p + done, count - done);
        if (n < 0) fail(errno);
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Carries on after a short write: if 4096 of 10000 bytes go out, the next call starts at offset
// 4096 with 5904 left. When a later call fails, the earlier bytes are already written.
void CFile::Write(const void* buffer, size_t count) {
    if (fd_ < 0) throw CFileException(CFileException::genericException, path_);
    size_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ptrdiff_t n = qv::write_descriptor(fd_, p + done, count - done);
        if (n < 0) fail(errno);
        done += static_cast<size_t>(n);
    }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
    if (fd_ < 0) throw CFileException(CFileException::genericException, path_);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const int64_t r = qv::seek_descriptor(fd_, offset, whence);
    // Throws directly instead of through fail, so that the cause is badSeek whatever the errno.
    if (r < 0) throw CFileException(CFileException::badSeek, path_, errno);
    return static_cast<uint64_t>(r);
}

bool CFile::GetIdentity(file_identity& id) const {
    qv::file_status st;
    if (fd_ < 0 || !qv::status_of(fd_, st)) return false;
    id.device = st.device;
    id.inode = st.inode;
    id.size = st.size;
    id.modified_ns = st.modified_ns;
    id.changed_ns = st.changed_ns;
    return true;
}

uint64_t CFile::GetLength() const {
    qv::file_status st;
    // With no file open there was no system call to set errno, so EBADF stands in; cause_of makes
    // it genericException.
    if (fd_ < 0 || !qv::status_of(fd_, st)) fail(fd_ < 0 ? EBADF : errno);
    return st.size;
}

uint64_t CFile::GetPosition() const {
    // Seeking by 0 from the current place moves nothing and answers the offset.
    const int64_t r = fd_ < 0 ? -1 : qv::seek_descriptor(fd_, 0, SEEK_CUR);
    if (r < 0) fail(fd_ < 0 ? EBADF : errno);
    return static_cast<uint64_t>(r);
}

void CFile::Flush() {
    if (fd_ >= 0 && !qv::sync_descriptor(fd_)) fail(errno);
}

void CFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    // Cleared before the close, so that the destructor does not close the descriptor again if fail
    // throws.
    fd_ = -1;
    if (qv::close_descriptor(fd) != 0 && errno != EINTR) fail(errno);
}

// ---------------------------------------------------------------- CMemFile

CMemFile::CMemFile(unsigned grow_bytes) noexcept : grow_bytes_(grow_bytes) {}

CMemFile::~CMemFile() {
    free_owned();
}

// An attached block is merely forgotten, not freed. owned_ and read_only_ keep their values;
// Attach sets them afterwards.
void CMemFile::free_owned() noexcept {
    if (owned_) std::free(data_);
    data_ = nullptr;
    length_ = capacity_ = position_ = 0;
}

void CMemFile::Attach(uint8_t* buffer, size_t size) noexcept {
    free_owned();
    data_ = buffer;
    length_ = capacity_ = buffer ? size : 0;
    position_ = 0;
    owned_ = false;
    read_only_ = false;
}

void CMemFile::AttachReadOnly(const uint8_t* buffer, size_t size) noexcept {
    Attach(const_cast<uint8_t*>(buffer), size);
    // Must follow Attach, which clears the flag. Write tests it before touching the bytes whose
    // const was cast away.
    read_only_ = true;
}

uint8_t* CMemFile::Detach() noexcept {
    uint8_t* p = data_;
    data_ = nullptr;
    length_ = capacity_ = position_ = 0;
    // With no block but owned again, the file can be reused: the next Write allocates a new block
    // through grow.
    owned_ = true;
    read_only_ = false;
    return p;
}

void CMemFile::Close() {
    free_owned();
}

size_t CMemFile::Read(void* buffer, size_t count) {
    // Also keeps the subtraction below from wrapping when a Seek has put position_ beyond the end.
    if (position_ >= length_) return 0;
    size_t n = std::min(count, length_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

void CMemFile::grow(size_t needed) {
    if (!owned_ || grow_bytes_ == 0) throw CFileException(CFileException::endOfFile, CString());
    // Rounds up without adding to needed, which could overflow: 1500 bytes in steps of 1024 give 1
    // + 1 = 2 steps, so 2048 bytes.
    size_t steps = needed / grow_bytes_ + (needed % grow_bytes_ ? 1 : 0);
    if (steps > SIZE_MAX / grow_bytes_) throw std::bad_alloc();
    size_t cap = steps * grow_bytes_;
    // Kept in p first: when realloc fails, the old block stays valid and data_ still points to it.
    auto* p = static_cast<uint8_t*>(std::realloc(data_, cap));
    if (!p) throw std::bad_alloc();
    data_ = p;
    capacity_ = cap;
}

void CMemFile::Write(const void* buffer, size_t count) {
    if (read_only_) throw CFileException(CFileException::accessDenied, CString());
    if (count == 0) return;
    if (count > SIZE_MAX - position_) throw std::bad_alloc();
    size_t end = position_ + count;
    // Growing comes before any byte or field changes, so a throw leaves contents, length and
    // position as they were.
    if (end > capacity_) grow(end);
    // Clears the gap left by a Seek beyond the end: with length 4 and position 10, bytes 4 to 9
    // become zero.
    if (position_ > length_) std::memset(data_ + length_, 0, position_ - length_);
    std::memcpy(data_ + position_, buffer, count);
    position_ = end;
    if (end > length_) length_ = end;
}

uint64_t CMemFile::Seek(int64_t offset, SeekPosition from) {
    int64_t base = from == begin     ? 0
                   : from == current ? static_cast<int64_t>(position_)
                                     : static_cast<int64_t>(length_);
    // From base 10, an offset of -10 gives position 0 and -11 throws. The end of the file is no
    // limit.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
        throw CFileException(CFileException::badSeek, CString());
    position_ = static_cast<size_t>(base + offset);
    return position_;
}
