#pragma once
// The few POSIX calls the tests make themselves, for the Windows test
// program (cmake/QvWindowsTests.cmake includes this ahead of every test
// source). What Windows lacks fails as the tests' own checks see it:
// a FIFO cannot be made, so the tests of FIFOs fail and stay out of its
// runs (scripts/windows-build.sh lists them).

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <io.h>
#include <sys/types.h>

inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
    return _mkdir(pattern) == 0 ? pattern : nullptr;
}

inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

inline long long pread(int fd, void* buffer, size_t count, long long offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _read(fd, buffer, static_cast<unsigned>(count));
}

#ifndef _SC_PAGESIZE
#define _SC_PAGESIZE 30
#endif
inline long sysconf(int) { return 4096; }
