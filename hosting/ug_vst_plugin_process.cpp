// The process routines of "VST Plugin": direct, and in pieces of 32 frames.
#include "hosting/ug_vst_plugin.h"

#include "hosting/VST_Wrapper.h"

#include <algorithm>
#include <cstring>

void ug_vst_plugin::call_plugin(bool replacing, float** outputs, int frames) {
    if (!events_.IsEmpty()) wrapper_->ProcessEvents(events_.GetEvents());
    if (replacing) {
        wrapper_->ProcessReplacing(plugin_inputs_.data(), outputs, frames);
        return;
    }
    for (size_t o = 0; o < plugin_outputs_.size(); ++o) std::fill(outputs[o], outputs[o] + frames, 0.0f);
    wrapper_->Process(plugin_inputs_.data(), outputs, frames);
}

template <bool Replacing> void ug_vst_plugin::process_direct(int offset, int count) {
    if (count <= 0 || !wrapper_) return;
    send_midi_to_plugin(clock, count);
    // A plug-in may write into what it reads: the zeros are made again.
    if (inputs_without_plug_) std::fill(zero_scratch_.begin(), zero_scratch_.begin() + count, 0.0f);
    for (size_t i = 0; i < input_blocks_.size(); ++i)
        plugin_inputs_[i] = input_blocks_[i] ? input_blocks_[i] + offset : zero_scratch_.data();
    for (size_t o = 0; o < output_blocks_.size(); ++o)
        plugin_outputs_[o] = output_blocks_[o] ? output_blocks_[o] + offset : output_scratch_.data();
    call_time_ = clock;
    call_frames_ = count;
    call_plugin(Replacing, plugin_outputs_.data(), count);
}

// Output not yet delivered moves ahead of floats 32..63, which the next
// piece fills. It is never more than 31 samples (see process_pieces).
void ug_vst_plugin::keep_ready_samples() {
    if (end_ == piece_frames) return;
    const int ready = end_ - read_;
    for (float* half : piece_outputs_) std::memmove(half - ready, half - piece_frames + read_, sizeof(float) * ready);
    read_ = piece_frames - ready;
    end_ = piece_frames;
}

void ug_vst_plugin::process_piece(bool replacing, uint32_t piece_start) {
    keep_ready_samples();
    send_midi_to_plugin(piece_start, piece_frames);
    std::copy(piece_inputs_.begin(), piece_inputs_.end(), plugin_inputs_.begin());
    call_plugin(replacing, piece_outputs_.data(), piece_frames);
    end_ = 2 * piece_frames;
    fill_ = 0;
}

// The plug-in always processes 32 frames. Inputs gather into the piece;
// each full piece is processed and its output delivered in order. A call
// that finds fewer samples ready than its length writes the shortfall as
// zeros ahead of them: the delay grows by it and stays below 32, since it
// grows only when everything ready was delivered, leaving delay = fill.
template <bool Replacing> void ug_vst_plugin::process_pieces(int offset, int count) {
    if (count <= 0 || !wrapper_) return;
    uint32_t piece_start = clock - static_cast<uint32_t>(fill_);
    const int pieces = (fill_ + count) / piece_frames;
    const int available = end_ - read_ + pieces * piece_frames;
    const int shortfall = std::max(0, count - available);
    for (float* out : output_blocks_)
        if (out) std::fill(out + offset, out + offset + shortfall, 0.0f);
    piece_delay_ += shortfall;
    int delivered = shortfall;
    call_time_ = clock;
    call_frames_ = count;
    for (int consumed = 0; consumed < count;) {
        const int m = std::min(piece_frames - fill_, count - consumed);
        for (size_t i = 0; i < input_blocks_.size(); ++i) {
            float* to = piece_inputs_[i] + fill_;
            if (const float* from = input_blocks_[i])
                std::copy(from + offset + consumed, from + offset + consumed + m, to);
            else
                std::fill(to, to + m, 0.0f);
        }
        fill_ += m;
        consumed += m;
        if (fill_ == piece_frames) {
            process_piece(Replacing, piece_start);
            piece_start += piece_frames;
        }
        const int k = std::min(count - delivered, end_ - read_);
        if (k <= 0) continue;
        for (size_t o = 0; o < output_blocks_.size(); ++o) {
            const float* from = piece_outputs_[o] - piece_frames + read_;
            if (float* out = output_blocks_[o]) std::copy(from, from + k, out + offset + delivered);
        }
        read_ += k;
        delivered += k;
    }
}

template void ug_vst_plugin::process_direct<true>(int, int);
template void ug_vst_plugin::process_direct<false>(int, int);
template void ug_vst_plugin::process_pieces<true>(int, int);
template void ug_vst_plugin::process_pieces<false>(int, int);
