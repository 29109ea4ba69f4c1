#pragma once
// One sub-block of float samples. An audio output owns its block and every
// input wired to it reads that same block. The buffer is 16-byte aligned,
// zero-filled, and holds the sub-block plus 8 spare floats so that kernels
// unrolled by four may run over the end. Never resized.

class USampBlock {
public:
    static constexpr int spare = 8;

    explicit USampBlock(int sub_block_size);
    ~USampBlock();
    USampBlock(const USampBlock&) = delete;
    USampBlock& operator=(const USampBlock&) = delete;

    float* GetBuffer() const { return buffer_; }
    int GetSize() const { return size_; }

    float GetAt(int i) const { return buffer_[i]; }
    void SetAt(int i, float v) { buffer_[i] = v; }
    // count samples from start; clipped to the buffer.
    void FillRange(int start, int count, float v);
    void Fill(float v); // the sub-block's samples
    void Clear() { Fill(0.0f); }
    void Add(const USampBlock& other); // sample by sample over the sub-block

private:
    float* buffer_;
    int size_;
};
