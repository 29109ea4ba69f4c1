/*
 * Holds one block of memory that comes either from present pages or from malloc, and remembers
 * which, so that release() gives it back the same way. A null data_ is the empty state.
 */
#include "framework/large_buffer.h"

#include "framework/os.h"

#include <cstdlib>
#include <utility>

namespace qv {

large_buffer::large_buffer(size_t bytes) : size_(bytes) {
    if (bytes >= mapped_from) {
        // When the pages are refused, the request falls through to malloc.
        if (void* p = allocate_present_pages(bytes)) {
            data_ = p;
            mapped_ = true;
            return;
        }
    }
    // malloc(0) may answer null, which would look like a failure, so an empty request takes one
    // byte.
    data_ = std::malloc(bytes ? bytes : 1);
    if (!data_) size_ = 0;
}

large_buffer::~large_buffer() { release(); }

// The source is left empty, so its destructor frees nothing.
large_buffer::large_buffer(large_buffer&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), mapped_(o.mapped_) {}

large_buffer& large_buffer::operator=(large_buffer&& o) noexcept {
    if (this != &o) {
        release();
        data_ = std::exchange(o.data_, nullptr);
        size_ = std::exchange(o.size_, 0);
        mapped_ = o.mapped_;
    }
    return *this;
}

void large_buffer::release() noexcept {
    if (!data_) return;
    // size_ must still be the length asked for here, since the pages are freed by it.
    if (mapped_)
        free_present_pages(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace qv
