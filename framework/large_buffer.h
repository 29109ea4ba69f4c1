#pragma once
// Memory for a large store that a file is read into whole (a SoundFont
// bank's samples). A large one has its pages made present when it is
// made, in one go: faulting them in one by one as the read writes them
// cost more than the read itself. Its bytes are not initialised. Any
// thread but the audio thread; move only.

#include <cstddef>

namespace qv {

class large_buffer {
public:
    large_buffer() = default;
    // Empty when the memory cannot be had.
    explicit large_buffer(size_t bytes);
    ~large_buffer();
    large_buffer(large_buffer&& o) noexcept;
    large_buffer& operator=(large_buffer&& o) noexcept;
    large_buffer(const large_buffer&) = delete;
    large_buffer& operator=(const large_buffer&) = delete;

    void* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

    // From this size on the pages are mapped present up front.
    static constexpr size_t mapped_from = size_t(1) << 20;

private:
    void release() noexcept;
    void* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace qv
