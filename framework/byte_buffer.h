#pragma once
// Bytes about to be overwritten whole (a file read in, a block taken from an
// archive): a vector whose new elements are left as they are, so a buffer of
// megabytes is not cleared just before it is filled. Any thread.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

template <class T> struct uninitialised_allocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = uninitialised_allocator<U>;
    };
    uninitialised_allocator() = default;
    template <class U> uninitialised_allocator(const uninitialised_allocator<U>&) noexcept {}

    // Made by resize: default-initialised, which leaves bytes unset.
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using byte_buffer = std::vector<uint8_t, uninitialised_allocator<uint8_t>>;

} // namespace qv
