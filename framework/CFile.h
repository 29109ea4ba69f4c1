#pragma once
// Binary files: CFile on a disk file, CMemFile on a memory block. Archives
// read and write through this interface. Paths are document paths (Windows
// separators allowed); they are mapped with qv::native_path when opened.
// A file opened only for reading is opened the one way of input_file.h: a
// regular file, never blocking on a FIFO or a device.

#include "framework/CString.h"
#include "framework/input_file.h"

#include <cstddef>
#include <cstdint>
#include <exception>

class CFileException : public std::exception {
public:
    // notRegular is our own: a folder, FIFO or device where a file was wanted.
    enum Cause { none, genericException, fileNotFound, accessDenied, diskFull, badSeek, endOfFile, notRegular };

    CFileException(Cause cause, const CString& file_name, int os_error = 0);
    const char* what() const noexcept override { return text_.c_str(); }
    // The failed open as a reader's refusal.
    qv::file_refusal refusal() const;

    Cause m_cause;
    CString m_strFileName;
    int m_lOsError;

private:
    CString text_;
};

// Tells one disk file from another, and its content from an earlier one:
// the device and inode it lives at, its size, its last modification and
// the last change of its inode (which no one can set back).
struct file_identity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    bool operator==(const file_identity&) const = default;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040, // the only sharing mode; others are accepted and ignored
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
        // Our own: the file must be a regular file and its last path
        // component no symbolic link (files a patch asks to be written).
        modeNoFollow = 0x20000,
        // Our own: the file must be a regular file (a FIFO a patch names
        // would block the reader, a device would never end). Implied when
        // the file is only read.
        modeRegularOnly = 0x40000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() noexcept = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile(); // closes, ignoring errors

    // False when the file cannot be opened; *error (when given) tells why.
    bool Open(const CString& path, unsigned flags, CFileException* error = nullptr);
    bool IsOpen() const noexcept { return fd_ >= 0; }
    const CString& GetFilePath() const noexcept { return path_; }
    // The open disk file's identity; false for a memory file or none open.
    bool GetIdentity(file_identity& id) const;

    // Answers the bytes read: fewer than asked only at the end of the file.
    virtual size_t Read(void* buffer, size_t count);
    // Writes all bytes or throws CFileException.
    virtual void Write(const void* buffer, size_t count);
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetLength() const;
    virtual uint64_t GetPosition() const;
    virtual void Flush();
    // Throws CFileException when the system reports a failed close.
    virtual void Close();

private:
    bool open_for_reading(CFileException* error);
    [[noreturn]] void fail(int err) const;
    int fd_ = -1;
    CString path_;
};

// A file in memory. Either the file owns a block that grows in steps of
// grow_bytes (rounded up to whole steps), or it is attached to a caller's
// block, which it never frees, moves or grows: writes beyond its end throw.
class CMemFile : public CFile {
public:
    explicit CMemFile(unsigned grow_bytes = 1024) noexcept;
    CMemFile(uint8_t* buffer, size_t size) noexcept { Attach(buffer, size); }
    // Read-only view of constant bytes: every write throws.
    CMemFile(const uint8_t* buffer, size_t size) noexcept { AttachReadOnly(buffer, size); }
    ~CMemFile() override;

    // Any block held before is detached (an owned one is freed) first. The
    // file's length is the block's size.
    void Attach(uint8_t* buffer, size_t size) noexcept;
    void AttachReadOnly(const uint8_t* buffer, size_t size) noexcept;
    // Hands the block back and leaves the file empty. An owned block becomes
    // the caller's (free it with std::free); GetLength before Detach gives
    // its length.
    uint8_t* Detach() noexcept;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    uint64_t GetLength() const override { return length_; }
    uint64_t GetPosition() const override { return position_; }
    void Flush() override {}
    void Close() override;

    const uint8_t* GetData() const noexcept { return data_; }
    size_t GetBufferSize() const noexcept { return capacity_; }

private:
    void free_owned() noexcept;
    void grow(size_t needed);

    uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    size_t position_ = 0;
    unsigned grow_bytes_ = 1024;
    bool owned_ = true;
    bool read_only_ = false;
};
