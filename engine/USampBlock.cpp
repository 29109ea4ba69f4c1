/*
 * Allocates one zeroed float buffer per block and fills or sums it in loops unrolled by four, each
 * followed by a scalar loop for the last few samples. Fill and Add stay inside the sub-block,
 * while FillRange may also write the spare floats behind it.
 */
#include "engine/USampBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// Asked for, not assumed: 32-bit Windows's C runtime gives 8 bytes where
// the compiler's default says 16.
constexpr std::align_val_t sample_block_alignment{16};
} // namespace

USampBlock::USampBlock(int sub_block_size) : size_(sub_block_size) {
    if (sub_block_size < 1) throw std::invalid_argument("USampBlock: sub-block size below 1");
    const size_t n = static_cast<size_t>(sub_block_size + spare);
    // Memory from the aligned operator new must go back through the aligned operator delete, as
    // the destructor does.
    buffer_ = static_cast<float*>(::operator new(n * sizeof(float), sample_block_alignment));
    std::memset(buffer_, 0, n * sizeof(float));
}

USampBlock::~USampBlock() {
    ::operator delete(buffer_, sample_block_alignment);
}

void USampBlock::FillRange(int start, int count, float v) {
    start = std::max(start, 0);
    // With size_ 96, start 100 and count 10 leave 96 + 8 - 100 = 4 samples. A start beyond the
    // spare floats gives a negative count, so neither loop runs.
    count = std::min(count, size_ + spare - start);
    float* p = buffer_ + start;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        p[i] = v;
        p[i + 1] = v;
        p[i + 2] = v;
        p[i + 3] = v;
    }
    for (; i < count; ++i) p[i] = v;
}

void USampBlock::Fill(float v) {
    FillRange(0, size_, v);
}

void USampBlock::Add(const USampBlock& other) {
    // The shorter block sets the length, so blocks of unequal size can be added.
    const int n = std::min(size_, other.size_);
    const float* q = other.buffer_;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        buffer_[i] += q[i];
        buffer_[i + 1] += q[i + 1];
        buffer_[i + 2] += q[i + 2];
        buffer_[i + 3] += q[i + 3];
    }
    for (; i < n; ++i) buffer_[i] += q[i];
}
