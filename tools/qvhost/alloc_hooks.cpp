// The qvhost program's view of its heap: every allocation and free in the
// process, the plug-ins' included, passes through here to the tracker
// (alloc_tracker.h), which counts those of armed threads. Plain builds
// replace the C allocator's entry points (and the C++ ones, which use them)
// with thin wrappers around the C library's own; sanitizer builds, whose
// runtime owns the allocator, use its hooks instead. Linked into the qvhost
// program and the test program, never into a library.

#include "tools/qvhost/alloc_tracker.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang announces its sanitizers through __has_feature, GCC through the macros tested below. The
// inner test needs an outer #if of its own, since a compiler without __has_feature could not parse
// that line.
#define QV_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_ALLOCATOR 1
#endif

namespace track = qvhost::alloc_tracker;

#ifdef QV_SANITIZER_ALLOCATOR

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

void malloc_hook(const volatile void*, size_t size) {
    track::on_allocate(size);
}

void free_hook(const volatile void* p) {
    if (p) track::on_free();
}

// Runs while the program's statics are initialised, before main. The installer returns 0 when it
// has no room for another pair of hooks, and the tracker then stays marked unavailable.
const bool installed = [] {
    if (__sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook)) track::set_available();
    return true;
}();

} // namespace

#else

extern "C" {
// The C library's own entry points under their second names. The wrappers must call these, because
// a call to malloc from inside malloc would come straight back to the wrapper.
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

// Default visibility keeps the symbol exported even where the build hides symbols, so loaded
// libraries can bind to it. The request is counted before it is served, so one that fails counts
// too.
__attribute__((visibility("default"))) void* malloc(size_t size) {
    track::on_allocate(size);
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void free(void* p) {
    if (p) track::on_free();
    __libc_free(p);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t size) {
    track::on_allocate(n * size);
    return __libc_calloc(n, size);
}

// Counts as one allocation of the new size, whether the block moves or stays; no free is counted
// for the old one.
__attribute__((visibility("default"))) void* realloc(void* p, size_t size) {
    track::on_allocate(size);
    return __libc_realloc(p, size);
}

__attribute__((visibility("default"))) void* reallocarray(void* p, size_t n, size_t size) {
    size_t bytes;
    // A product that overflows is refused before realloc sees it: the old block stays as it was
    // and nothing is counted. Otherwise realloc does the counting, once.
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
    track::on_allocate(size);
    return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    // An alignment below pointer size or not a power of two is refused: 24 & 23 is 16, so 24
    // fails, while 16 & 15 is 0 and passes. Errors come back as the return value and leave *out
    // untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return EINVAL;
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size) {
    track::on_allocate(size);
    return __libc_valloc(size);
}

__attribute__((visibility("default"))) void* pvalloc(size_t size) {
    track::on_allocate(size);
    return __libc_pvalloc(size);
}
}

namespace {

void* new_block(size_t size) {
    // Asks for at least one byte, because malloc(0) may return null and that would be taken for
    // exhausted memory.
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* new_aligned(size_t size, std::align_val_t alignment) {
    void* p = memalign(static_cast<size_t>(alignment), size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

// Nothing has to be installed here, as the wrappers are in place from linking; the comma
// expression marks the tracker available during static initialisation.
const bool installed = (track::set_available(), true);

} // namespace

// clang-format off
__attribute__((visibility("default"))) void* operator new(size_t n) { return new_block(n); }
__attribute__((visibility("default"))) void* operator new[](size_t n) { return new_block(n); }
__attribute__((visibility("default"))) void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
__attribute__((visibility("default"))) void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
__attribute__((visibility("default"))) void* operator new(size_t n, std::align_val_t a) { return new_aligned(n, a); }
__attribute__((visibility("default"))) void* operator new[](size_t n, std::align_val_t a) { return new_aligned(n, a); }
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t) noexcept { free(p); }
// Size and alignment are ignored: a block from memalign goes back through free like one from
// malloc.
__attribute__((visibility("default"))) void operator delete(void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
// clang-format on

#endif
