// The process routines of "VST Plugin": direct, and in pieces of 32 frames.
#include "hosting/ug_vst_plugin.h"

#include "hosting/VST_Wrapper.h"

#include <algorithm>
#include <cstring>

// Plugs past the plug-in's outputs get nothing from it, and an
// accumulating plug-in adds to what its outputs hold: both are cleared.
void ug_vst_plugin::call_plugin(bool replacing, float** inputs, float** outputs, int frames) {
    // A plug-in may write into what it reads: the zeros are made again.
    if (reads_silence_) std::fill_n(silence_.data(), frames, 0.0f);
    const int plugs = static_cast<int>(output_blocks_.size());
    for (int o = replacing ? std::min(outputs_now_, plugs) : 0; o < plugs; ++o)
        std::fill_n(outputs[o], frames, 0.0f);
    if (!replacing && outputs_now_ > plugs) std::fill_n(discard_.data(), frames, 0.0f);
    if (!events_.IsEmpty()) wrapper_->ProcessEvents(events_.GetEvents());
    constexpr int n = VST_Wrapper::max_channels;
    const bool called = replacing ? wrapper_->ProcessReplacing(inputs, n, outputs, n, frames)
                                  : wrapper_->Process(inputs, n, outputs, n, frames);
    // Counts changed on another thread since this call read them: silence
    // now, and the next call refuses them.
    if (!called)
        for (int o = 0; o < plugs; ++o) std::fill_n(outputs[o], frames, 0.0f);
}

// Reading two fields is all a steady call costs; a change is looked at once.
bool ug_vst_plugin::take_declared_counts() {
    const int ins = wrapper_->GetDeclaredInputs(), outs = wrapper_->GetDeclaredOutputs();
    if (counts_known_ && ins == inputs_now_ && outs == outputs_now_) return true;
    counts_known_ = true;
    inputs_now_ = ins;
    outputs_now_ = outs;
    if (!VST_Wrapper::ChannelsInBounds(ins) || !VST_Wrapper::ChannelsInBounds(outs)) {
        refuse_plugin(ins, outs);
        return false;
    }
    reads_silence_ = unwired_input_ || ins > static_cast<int>(input_blocks_.size());
    if (outs == 0 && !get_plug(pn_midi_out)->IsConnected() &&
        wrapper_->FirstPlayReport(VST_Wrapper::play_report::no_outputs))
        show_message(CString::Formatted("The VST plug-in (%s) declares no outputs: nothing it plays reaches the "
                                        "patch.",
                                        library_shown_.c_str()));
    return true;
}

void ug_vst_plugin::refuse_plugin(int inputs, int outputs) {
    refused_ = true;
    choose_process();
    if (wrapper_->FirstPlayReport(VST_Wrapper::play_report::counts_out_of_bounds))
        show_message(CString::Formatted("The VST plug-in (%s) now declares %d inputs and %d outputs, each must be 0 "
                                        "to %d: it is no longer called.",
                                        library_shown_.c_str(), inputs, outputs, VST_Wrapper::max_channels));
}

void ug_vst_plugin::process_refused(int offset, int count) {
    if (count <= 0) return;
    for (float* out : output_blocks_)
        if (out) std::fill_n(out + offset, count, 0.0f);
    midi_queue_.clear();
}

template <bool Replacing> void ug_vst_plugin::process_direct(int offset, int count) {
    if (count <= 0 || !wrapper_) return;
    if (!take_declared_counts()) {
        process_refused(offset, count);
        return;
    }
    send_midi_to_plugin(clock, count);
    for (size_t i = 0; i < input_blocks_.size(); ++i)
        plugin_inputs_[i] = input_blocks_[i] ? input_blocks_[i] + offset : silence_.data();
    for (size_t o = 0; o < output_blocks_.size(); ++o)
        plugin_outputs_[o] = output_blocks_[o] ? output_blocks_[o] + offset : discard_.data();
    call_time_ = clock;
    call_frames_ = count;
    call_plugin(Replacing, plugin_inputs_.data(), plugin_outputs_.data(), count);
}

// Output not yet delivered moves ahead of floats 32..63, which the next
// piece fills. It is never more than 31 samples (see process_pieces).
void ug_vst_plugin::keep_ready_samples() {
    if (end_ == piece_frames) return;
    const int ready = end_ - read_;
    for (size_t o = 0; o < output_blocks_.size(); ++o) {
        float* half = piece_outputs_[o];
        std::memmove(half - ready, half - piece_frames + read_, sizeof(float) * ready);
    }
    read_ = piece_frames - ready;
    end_ = piece_frames;
}

void ug_vst_plugin::process_piece(bool replacing, uint32_t piece_start) {
    keep_ready_samples();
    send_midi_to_plugin(piece_start, piece_frames);
    call_plugin(replacing, piece_inputs_.data(), piece_outputs_.data(), piece_frames);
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
    if (!take_declared_counts()) {
        process_refused(offset, count);
        return;
    }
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
