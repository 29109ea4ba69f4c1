/*
 * Plays a MIDI sequence through an effect and collects its output. After the checks, render
 * prepares the effect, converts event and change times to frame numbers, and walks the length
 * block by block. Each block gathers its due events and changes, sets the transport position,
 * fills the inputs, makes the audio calls and ends with idle calls. Two cursors, next_event and
 * next_change, move only forward, so both lists must be in time order. The audio calls sit in one
 * closure that runs either on the worker or on the calling thread.
 */
#include "tools/qvhost/renderer.h"
#include "tools/qvhost/audio_worker.h"
#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace qvhost {

void check_render_options(const render_options& options) {
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well. The length check below does the same.
    if (!(options.sample_rate >= 1000.0 && options.sample_rate <= 768000.0))
        throw host_error(exit_code::failure, "the sample rate must lie between 1000 and 768000 Hz");
    if (options.block_size < 1 || options.block_size > 65536)
        throw host_error(exit_code::failure, "the block size must lie between 1 and 65536 frames");
    if (!(options.seconds >= 0) || options.seconds > 3600.0)
        throw host_error(exit_code::failure, "the length must lie between 0 and 3600 seconds");
}

namespace {

// The input's frames [pos, pos + n) into the input buffers, silence beyond.
void feed_input(const audio_buffer& input, int64_t pos, VstInt32 n, std::vector<std::vector<float>>& in_buf) {
    const size_t channels = std::min(input.channels.size(), in_buf.size());
    const int64_t frames = static_cast<int64_t>(input.frames());
    // Counts the frames of this block that the input still covers. With 1100 input frames, pos
    // 1024 and n 512, 76 are copied and 436 are zeroed; once pos is past the end, have is 0.
    const int64_t have = std::clamp<int64_t>(frames - pos, 0, n);
    for (size_t c = 0; c < channels; ++c) {
        // Capping the offset at the input's length keeps the pointer within the channel, or one
        // past its end, when pos lies beyond it.
        const float* from = input.channels[c].data() + std::min(pos, frames);
        std::copy(from, from + have, in_buf[c].begin());
        std::fill(in_buf[c].begin() + have, in_buf[c].begin() + n, 0.0f);
    }
}

} // namespace

audio_buffer render(plugin_instance& plugin, const midi_sequence& midi, const render_options& options,
                    render_stats* stats) {
    // The checks of options, pins and process call come before the first call into the effect, so
    // a refused render does not open or resume it.
    check_render_options(options);
    AEffect* e = plugin.effect();
    if (e->numOutputs <= 0) throw host_error(exit_code::failure, "the effect has no audio outputs");
    if (e->numInputs < 0 || e->numInputs > 1024 || e->numOutputs > 1024)
        throw host_error(exit_code::failure, "the effect reports an impossible number of pins");

    if (options.input) {
        if (e->numInputs <= 0) throw host_error(exit_code::failure, "the effect has no audio inputs to feed");
        if (options.input->sample_rate != options.sample_rate)
            throw host_error(exit_code::failure,
                             qv::format_c("the input is at %.0f Hz, the render at %.0f Hz", options.input->sample_rate,
                                          options.sample_rate));
    }
    // Both the flag and the function pointer are needed. Otherwise the accumulating process call
    // is used, which relies on the output channels starting at zero.
    const bool replacing = (e->flags & effFlagsCanReplacing) && e->processReplacing;
    if (!replacing && !e->process) throw host_error(exit_code::failure, "the effect has no process call");

    host_context& host = plugin.host();
    host.tempo = midi.tempo;
    // Rate, block size and position are in place before the effect is resumed. A piece that
    // continues an earlier one skips all of this and relies on the settings made then.
    if (options.resume) {
        plugin.open();
        plugin.set_sample_rate(options.sample_rate);
        plugin.set_block_size(options.block_size);
        host.set_position(options.start_frame, false, true);
        plugin.resume();
    }

    // For instance 2 s at 44100 Hz are 88200 frames: 172 blocks of 512 and a last one of 136. A
    // length of 0 runs no block and returns empty channels.
    const int64_t total = std::llround(options.seconds * options.sample_rate);
    const size_t block = static_cast<size_t>(options.block_size);
    audio_buffer out;
    out.sample_rate = options.sample_rate;
    // The effect writes into the channels themselves; a block of room past
    // the end keeps a short last block inside them whatever it writes.
    out.channels.resize(static_cast<size_t>(e->numOutputs));
    for (auto& c : out.channels) c.resize(static_cast<size_t>(total) + block);

    std::vector<std::vector<float>> in_buf(static_cast<size_t>(e->numInputs),
                                           std::vector<float>(block, 0.0f));
    std::vector<float*> ins, outs(out.channels.size());
    // These pointers hold for the whole render because in_buf is not resized again; outs is set
    // anew for each block instead.
    for (auto& b : in_buf) ins.push_back(b.data());

    // Event frames, and room for the largest block of events.
    std::vector<int64_t> frames;
    // Runs parallel to midi.events, index for index, as change_frames does to options.changes.
    for (const midi_event& m : midi.events) frames.push_back(std::llround(m.seconds * options.sample_rate));
    std::vector<VstMidiEvent> block_events;
    std::vector<uint8_t> events_storage;
    size_t next_event = 0;
    std::vector<int64_t> change_frames;
    for (const timed_change& c : options.changes)
        change_frames.push_back(std::llround(c.seconds * options.sample_rate));
    size_t next_change = 0;
    auto make_changes = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const timed_change& c = options.changes[i];
            if (c.program)
                plugin.set_program(c.index);
            else
                plugin.set_parameter(c.index, c.value);
        }
    };

    // Only automation needs the audio thread, and a render with automation
    // from it plays every block there, as a host does; without any, the
    // thread is never started and the calling thread makes every call.
    const bool automation_thread = options.audio_thread && options.changes_on_audio_thread && !options.changes.empty();
    audio_worker worker(automation_thread);
    render_stats local;
    const int64_t timed_from = std::llround(options.timing_from_seconds * options.sample_rate);
    for (int64_t pos = 0; pos < total; pos += static_cast<int64_t>(block)) {
        const auto block_start = std::chrono::steady_clock::now();
        const VstInt32 n = static_cast<VstInt32>(std::min<int64_t>(static_cast<int64_t>(block), total - pos));
        block_events.clear();
        // Takes what falls before the block's end; events at or past the render's last frame are
        // never sent.
        while (next_event < midi.events.size() && frames[next_event] < pos + n) {
            const midi_event& m = midi.events[next_event];
            VstMidiEvent v{};
            v.type = kVstMidiType;
            // In VST 2 byteSize leaves out the type and byteSize fields themselves, hence the two
            // VstInt32 taken off.
            v.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
            // The offset counts from the block's start: an event at 0.02 s and 44100 Hz is frame
            // 882, so in the block starting at 512 it gets 370. A time before 0 is moved to the
            // block's first frame.
            v.deltaFrames = static_cast<VstInt32>(std::max<int64_t>(0, frames[next_event] - pos));
            for (int i = 0; i < 3; ++i) v.midiData[i] = static_cast<char>(m.data[i]);
            block_events.push_back(v);
            ++next_event;
        }
        VstEvents* events = nullptr;
        if (!block_events.empty()) {
            // VstEvents ends in a variable array of pointers, so it is laid out in a byte buffer
            // sized for this block. The pointers lead into block_events, which must not grow or be
            // cleared until the effect has had the events.
            events_storage.assign(vst_events_size(block_events.size()), 0);
            events = reinterpret_cast<VstEvents*>(events_storage.data());
            events->numEvents = static_cast<VstInt32>(block_events.size());
            for (size_t i = 0; i < block_events.size(); ++i)
                events->events[i] = reinterpret_cast<VstEvent*>(&block_events[i]);
            local.events_sent += events->numEvents;
        }
        // This block's changes: those due before its end.
        const size_t first_change = next_change;
        while (next_change < change_frames.size() && change_frames[next_change] < pos + n) ++next_change;
        // The block's changes are the half-open range from first_change to end_change, fixed here
        // so that either thread can make them from the same two indices.
        const size_t end_change = next_change;
        local.changes_made += static_cast<int64_t>(end_change - first_change);
        // The last argument is true just for the first block of a piece that resumed the effect; a
        // continued piece runs on without it.
        host.set_position(options.start_frame + pos, true, pos == 0 && options.resume);
        for (size_t c = 0; c < outs.size(); ++c) outs[c] = out.channels[c].data() + pos;

        if (options.input) feed_input(*options.input, pos, n, in_buf);
        if (!options.changes_on_audio_thread) make_changes(first_change, end_change);
        std::chrono::steady_clock::duration took{};
        // Captures the block's locals by reference, and took is read soon after, so the closure
        // must have finished before the loop goes on.
        auto audio_calls = [&] {
            // The clock is read inside the closure, which leaves the hand-over to the worker out
            // of took. Changes made in here are counted in it.
            const auto start = std::chrono::steady_clock::now();
            if (options.changes_on_audio_thread) make_changes(first_change, end_change);
            if (events) plugin.dispatch(effProcessEvents, 0, 0, events);
            if (replacing)
                e->processReplacing(e, ins.data(), outs.data(), n);
            else
                e->process(e, ins.data(), outs.data(), n); // adds into the silence the channels start with
            took = std::chrono::steady_clock::now() - start;
        };
        if (automation_thread) {
            worker.run(audio_calls);
            ++local.audio_thread_blocks;
        } else {
            audio_calls();
        }
        ++local.blocks;

        plugin.idle();
        if (options.progress) options.progress(pos + n, total);
        // A block is timed by its start, whole or not at all. With timing from 0.5 s at 44100 Hz
        // (frame 22050) and blocks of 512, the first timed block starts at 22528.
        if (pos >= timed_from) {
            const double call = std::chrono::duration<double>(took).count();
            local.audio_call_seconds += call;
            // Everything since block_start except the audio calls, which includes the idle calls
            // and the progress callback above.
            local.host_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - block_start).count() - call;
            local.timed_frames += n;
        }
    }
    // Cuts off the spare block, leaving exactly the frames asked for.
    for (auto& c : out.channels) c.resize(static_cast<size_t>(total));
    if (options.suspend) plugin.suspend();
    if (stats) *stats = local;
    return out;
}

} // namespace qvhost
