#include "framework/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace qv {

large_buffer::large_buffer(size_t bytes) : size_(bytes) {
    if (bytes >= mapped_from) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p != MAP_FAILED) {
            data_ = p;
            mapped_ = true;
            return;
        }
    }
    data_ = std::malloc(bytes ? bytes : 1);
    if (!data_) size_ = 0;
}

large_buffer::~large_buffer() { release(); }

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
    if (mapped_)
        ::munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace qv
