/*
 * Common ground of the validation checks: their table, a context with seeded random numbers and a
 * report, the rates and block sizes to sweep, and a driver that runs an effect block by block.
 * start queues the events, fills the inputs with noise, prepares the outputs and hands audio_job
 * to the worker; finish waits for it, overwrites the events and scans the outputs. judge turns
 * that scan into report lines. Between start and finish the buffers and events are in use by the
 * worker, so events for the next block are added after finish.
 */
#include "tools/qvhost/validate_check.h"
#include "framework/number_text.h"
#include "framework/random.h"
#include "tools/qvhost/alloc_tracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qvhost {

namespace {

// A quiet NaN with a payload of its own: the frames an effect leaves
// unwritten keep exactly these bits.
constexpr uint32_t unwritten_bits = 0x7FA5A5A5u;

} // namespace

const std::vector<validate_check>& validate_checks() {
    static const std::vector<validate_check> checks = {
        {"loading", "loading", check_loading},
        {"info", "info and parameters", check_info},
        {"processing", "processing", check_processing},
        {"automation", "automation", check_automation},
        {"state", "state", check_state},
        {"habits", "host habits", check_habits},
        {"lifecycle", "lifecycle", check_lifecycle},
        {"allocation", "allocation on the audio thread", check_allocation},
        {"threads", "threads at once", check_threads},
        {"editor", "the editor while audio runs", check_editor},
    };
    return checks;
}

// The seed depends on the settings and the check's number alone, so a check draws the same numbers
// whether or not others ran before it. Numbers below 16 keep neighbouring seeds apart: seed 3
// covers 48 to 63, and seed 4 begins at 64.
check_context::check_context(const validate_settings& s, check_report& r, int check_number)
    : settings(s), report(r) {
    qv::srand15(s.seed * 16u + static_cast<uint32_t>(check_number));
}

// Subnormal output is summed over the whole check and reported once, as a warning, instead of once
// per block.
check_context::~check_context() {
    if (subnormal_ > 0)
        report.warn(qv::format_c("subnormal output: %lld samples, the first in ",
                                 static_cast<long long>(subnormal_)) +
                    first_subnormal_);
}

// Two draws are joined at bit 15, because one would not reach across a range as wide as the one
// random_unit asks for. Both ends are included, and hi must not be below lo: hi = lo - 1 would
// divide by zero.
int check_context::random(int lo, int hi) {
    const int r = (qv::rand15() << 15) | qv::rand15();
    return lo + r % (hi - lo + 1);
}

float check_context::random_unit() {
    // A float holds every whole number up to 2^24 exactly, so the division adds no rounding, and
    // both 0 and 1 can come out.
    return static_cast<float>(random(0, 1 << 24)) / static_cast<float>(1 << 24);
}

// Level 5 leaves n as it is. At level 1, 20 becomes 4, and 3 would become 0 but is raised to 1, so
// that no loop is left empty.
int check_context::scaled(int n) const {
    return std::max(1, n * settings.level / 5);
}

void check_context::saw_subnormal(int64_t count, const std::string& where) {
    if (count <= 0) return;
    if (subnormal_ == 0) first_subnormal_ = where;
    subnormal_ += count;
}

void loaded_effect::open(double rate, VstInt32 block) {
    plugin.open();
    plugin.set_sample_rate(rate);
    plugin.set_block_size(block);
}

const std::vector<double>& sweep_rates(bool quick) {
    static const std::vector<double> full = {22050, 44100, 48000, 88200, 96000, 192000, 1234.5678};
    static const std::vector<double> few = {22050, 44100, 96000, 192000, 1234.5678};
    return quick ? few : full;
}

const std::vector<VstInt32>& sweep_blocks(bool quick) {
    static const std::vector<VstInt32> full = {1, 17, 32, 64, 256, 512, 1024, 2027, 4096, 8192};
    static const std::vector<VstInt32> few = {1, 17, 64, 512, 2027, 8192};
    return quick ? few : full;
}

std::string rate_text(double rate) {
    return qv::format_c("%.10g Hz", rate);
}

// All buffers get their full size here, which keeps the pointers collected below valid from block
// to block. in_ptrs_ and out_ptrs_ hold the channel starts, while in_sub_ and out_sub_ are the
// working copies handed to the effect.
block_driver::block_driver(plugin_instance& plugin)
    : plugin_(plugin), effect_(plugin.effect()),
      replacing_((effect_->flags & effFlagsCanReplacing) && effect_->processReplacing),
      in_(static_cast<size_t>(std::clamp(effect_->numInputs, 0, 64)), std::vector<float>(max_frames)),
      out_(static_cast<size_t>(std::clamp(effect_->numOutputs, 0, 64)), std::vector<float>(max_frames)),
      noise_(2 * max_frames), events_(max_events),
      blocks_storage_(16, std::vector<uint8_t>(vst_events_size(max_events))) {
    for (auto& b : in_) in_ptrs_.push_back(b.data());
    for (auto& b : out_) out_ptrs_.push_back(b.data());
    in_sub_ = in_ptrs_;
    out_sub_ = out_ptrs_;
    // A channel count the effect states but the driver does not feed gets
    // no pointers at all: 64 pins are more than any host offers.
    for (float& s : noise_) s = static_cast<float>(qv::rand15()) / qv::rand_max - 0.5f;
    // The job captures this, so the driver must stay at its address while the job can run.
    job_ = [this] { audio_job(); };
}

// Events beyond the capacity are dropped without notice. Those added are held until queue_events
// bundles them, and delta counts frames from the start of the block.
void block_driver::add_midi(VstInt32 delta, uint8_t status, uint8_t data1, uint8_t data2) {
    if (event_count_ >= events_.size()) return;
    VstMidiEvent& m = events_[event_count_++];
    m = VstMidiEvent{};
    m.type = kVstMidiType;
    // The size leaves out the two leading fields, type and byteSize.
    m.byteSize = sizeof(VstMidiEvent) - 2 * sizeof(VstInt32);
    m.deltaFrames = delta;
    m.midiData[0] = static_cast<char>(status);
    m.midiData[1] = static_cast<char>(data1);
    m.midiData[2] = static_cast<char>(data2);
}

// Bundles the events added since the last call into the next free block, so calling it between
// additions makes several effProcessEvents calls within one audio block. If events 0 to 2 are
// queued and 3 and 4 follow, the second bundle has numEvents 2 and points at events_[3] and
// events_[4]. The bundles hold pointers into events_, which must not be resized while they wait.
void block_driver::queue_events() {
    if (event_count_ == queued_from_ || blocks_queued_ >= blocks_storage_.size()) return;
    auto* block = reinterpret_cast<VstEvents*>(blocks_storage_[blocks_queued_++].data());
    block->numEvents = static_cast<VstInt32>(event_count_ - queued_from_);
    block->reserved = 0;
    for (size_t i = queued_from_; i < event_count_; ++i)
        block->events[i - queued_from_] = reinterpret_cast<VstEvent*>(&events_[i]);
    queued_from_ = event_count_;
}

// Runs on the worker. Events go to the effect before any audio call of the block, and the
// allocation tracker is armed just around the effect's own calls, so the driver's work between
// them is not counted.
void block_driver::audio_job() {
    namespace track = alloc_tracker;
    const bool arm = track_allocations;
    for (size_t b = 0; b < blocks_queued_; ++b) {
        if (arm) track::arm("effProcessEvents");
        plugin_.dispatch(effProcessEvents, 0, 0, blocks_storage_[b].data());
        if (arm) track::disarm();
    }
    auto call = [&](VstInt32 offset, VstInt32 n) {
        // Each offset is taken from the channel starts, not from the previous sub-block, so
        // offsets do not add up.
        for (size_t c = 0; c < in_ptrs_.size(); ++c) in_sub_[c] = in_ptrs_[c] + offset;
        for (size_t c = 0; c < out_ptrs_.size(); ++c) out_sub_[c] = out_ptrs_[c] + offset;
        if (arm) track::arm(replacing_ ? "processReplacing" : "process");
        if (replacing_)
            effect_->processReplacing(effect_, in_sub_.data(), out_sub_.data(), n);
        else
            effect_->process(effect_, in_sub_.data(), out_sub_.data(), n);
        if (arm) track::disarm();
    };
    VstInt32 done = 0;
    if (plan_) {
        // Each step sets its parameter, then processes its frames, cut to what is left of the
        // block. In a block of 64, steps of 10, 0 and 100 frames process 10, none and 54; a step
        // of 0 frames lets several parameters change at the same position.
        for (const automation_step& s : *plan_) {
            if (arm) track::arm("setParameter");
            effect_->setParameter(effect_, s.index, s.value);
            if (arm) track::disarm();
            const VstInt32 n = std::min(s.frames, frames_ - done);
            if (n > 0) call(done, n);
            done += std::max(0, n);
        }
    }
    // Processes what the plan left over, or the whole block when there is no plan. A block of 0
    // frames still makes one call, so the effect is tried with that length.
    if (done < frames_ || frames_ == 0) call(done, frames_ - done);
}

void block_driver::start(VstInt32 frames, const std::vector<automation_step>* plan) {
    frames_ = std::clamp<VstInt32>(frames, 0, max_frames);
    // The plan is kept by pointer, not copied, so it must live until finish returns.
    plan_ = plan;
    queue_events();
    for (auto& b : in_) {
        // Each channel reads the noise 97 samples further on than the one before, so the inputs
        // differ from each other. The start goes back to 0 when the block would run past the end.
        if (noise_at_ + static_cast<size_t>(frames_) > noise_.size()) noise_at_ = 0;
        std::copy(noise_.begin() + static_cast<std::ptrdiff_t>(noise_at_),
                  noise_.begin() + static_cast<std::ptrdiff_t>(noise_at_) + frames_, b.begin());
        noise_at_ += 97;
    }
    // Set before position_ advances, so the host states the position of the block's first frame.
    plugin_.host().set_position(position_, true, position_ == 0);
    position_ += frames_;
    const float marker = std::bit_cast<float>(unwritten_bits);
    // processReplacing must overwrite its outputs, so they start with the marker that shows up
    // gaps. The older process adds to them, so they have to start at 0.
    for (auto& b : out_) std::fill(b.begin(), b.end(), replacing_ ? marker : 0.0f);
    worker_.start(job_);
}

bool block_driver::running() {
    return !worker_.done();
}

void block_driver::poison_events() {
    // The events were the host's until the audio call returned; an effect
    // that reads them later reads this.
    for (size_t b = 0; b < blocks_queued_; ++b)
        std::fill(blocks_storage_[b].begin(), blocks_storage_[b].end(), 0xFF);
    memset(static_cast<void*>(events_.data()), 0xFF, event_count_ * sizeof(VstMidiEvent));
    blocks_queued_ = 0;
    event_count_ = queued_from_ = 0;
}

// Needs a start before it. The wait comes first, because the events and outputs must not be
// touched while the effect may still use them.
block_driver::result block_driver::finish() {
    worker_.wait();
    poison_events();
    ++blocks_;
    result r;
    for (size_t c = 0; c < out_.size(); ++c) {
        for (VstInt32 i = 0; i < frames_; ++i) {
            const float v = out_[c][i];
            // Compared as bits, since a NaN is equal to nothing, itself included. A NaN with other
            // bits counts as the effect's own output and goes into not_finite.
            const bool unwritten = replacing_ && std::bit_cast<uint32_t>(v) == unwritten_bits;
            if (unwritten || !std::isfinite(v)) {
                ++(unwritten ? r.unwritten : r.not_finite);
                // Keeps the place of the first bad sample in scan order, which goes channel by
                // channel, so it need not be the earliest in time.
                if (r.channel < 0) {
                    r.channel = static_cast<int>(c);
                    r.frame = i;
                    r.value = v;
                }
            } else {
                if (std::fpclassify(v) == FP_SUBNORMAL) ++r.subnormal;
                // The peak covers finite samples alone, so one bad value does not hide the level
                // of the rest.
                r.peak = std::max(r.peak, std::fabs(v));
            }
        }
    }
    plugin_.idle();
    return r;
}

// Uses the same worker as the blocks, so the effect gets the call where its audio calls come from.
void block_driver::call_on_audio_thread(const std::function<void()>& call) {
    worker_.run(call);
}

block_driver::result block_driver::process(VstInt32 frames, const std::vector<automation_step>* plan) {
    start(frames, plan);
    return finish();
}

// Subnormal samples are noted first, so they count even when the block then fails; they do not
// fail it themselves. A block gives at most one failure, with unwritten output taking precedence.
bool judge(check_context& cx, const block_driver::result& r, const std::string& where) {
    cx.saw_subnormal(r.subnormal, where);
    if (r.unwritten > 0) {
        cx.report.fail(
            qv::format_c(
                "output left unwritten by processReplacing: %lld samples from channel %d, frame %d; ",
                static_cast<long long>(r.unwritten), r.channel, r.frame) +
            where);
        return false;
    }
    if (r.not_finite > 0) {
        cx.report.fail(qv::format_c("output not finite: %s on channel %d, frame %d (%lld samples); ",
                                    std::isnan(r.value) ? "NaN" : "inf", r.channel, r.frame,
                                    static_cast<long long>(r.not_finite)) +
                       where);
        return false;
    }
    return true;
}

// Plays one random note: on in the first block, off in block blocks / 2, so with 8 blocks the
// release falls in block 4. With a single block both land in it, each at its own random offset.
// frames must be at least 1, since the offsets are drawn from 0 to frames - 1. The first bad block
// ends the run, so one fault is not reported again for each block after it.
bool play_note_blocks(check_context& cx, block_driver& driver, VstInt32 frames, const std::string& where,
                      int blocks) {
    const uint8_t channel = static_cast<uint8_t>(cx.random(0, 15));
    const uint8_t note = static_cast<uint8_t>(cx.random(36, 96));
    const int off_block = blocks / 2;
    for (int b = 0; b < blocks; ++b) {
        if (b == 0)
            driver.add_midi(cx.random(0, frames - 1), 0x90 | channel, note,
                            static_cast<uint8_t>(cx.random(1, 127)));
        if (b == off_block) driver.add_midi(cx.random(0, frames - 1), 0x80 | channel, note, 64);
        const bool ok = judge(cx, driver.process(frames), where + qv::format_c(", block %d", b));
        cx.report.progress();
        if (!ok) return false;
    }
    return true;
}

} // namespace qvhost
