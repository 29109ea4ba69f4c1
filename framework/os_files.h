#pragma once
// Files as the C runtime's descriptors, opened by name the system's way:
// the one place that knows how a name becomes an open file (flags, links,
// devices, the file's identity). Paths here are native paths (os.h's
// native_path); a descriptor is never inherited by a child program and
// moves bytes unchanged. Failures answer -1 (or false) with errno set.
// Any thread.

#include "framework/CString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qv {

enum open_flags : unsigned {
    open_read = 0x1, // one of the three accesses
    open_write = 0x2,
    open_read_write = 0x3,
    open_create = 0x4,
    open_truncate = 0x8,
    open_exclusive = 0x10, // with open_create: fails when the name exists
    open_no_follow = 0x20, // fails on a link at the last component
    open_no_block = 0x40,  // opening waits for no FIFO or device; set_blocking afterwards
    open_append = 0x80,    // every write goes to the end
};

int open_descriptor(const CString& native, unsigned flags, int permissions = 0644);
// Reads and writes wait again (after open_no_block).
void set_blocking(int fd);

struct file_status {
    bool regular = false;
    bool directory = false;
    uint64_t size = 0;
    uint64_t device = 0; // with inode: which file it is
    uint64_t inode = 0;
    int64_t modified_ns = 0; // last write, nanoseconds of the system's clock
    int64_t changed_ns = 0;  // last change of the file or its inode (0 where the system has none)
};

// Of the file a name leads to (links followed), or of an open descriptor.
bool status_of(const CString& native, file_status& status);
bool status_of(int fd, file_status& status);

// As read and write: the bytes moved, 0 at the end of a file, -1 on errors.
ptrdiff_t read_descriptor(int fd, void* into, size_t count);
ptrdiff_t read_descriptor_at(int fd, uint64_t offset, void* into, size_t count);
ptrdiff_t write_descriptor(int fd, const void* from, size_t count);
// whence: SEEK_SET, SEEK_CUR or SEEK_END.
int64_t seek_descriptor(int fd, int64_t offset, int whence);
// The bytes written are on the disk; descriptors on what cannot be synced
// (a pipe, a read-only mount) answer true.
bool sync_descriptor(int fd);
int close_descriptor(int fd);
// A binary stream reading the descriptor, which it owns from then on.
std::FILE* read_stream_of(int fd);

// Renames a file, replacing what has the new name; removes a file.
bool rename_native(const CString& from, const CString& to);
bool remove_native(const CString& path);

} // namespace qv
