/*
 * Plays a WAV file on two outputs, started by a rising gate and resampled by an 8-tap
 * interpolation to follow the pitch input. process_gated splits a block at gate edges and passes
 * the runs between them to inner_, which is silence or one of the play routines; these draw on
 * buffer_, which refill tops up through fetch and convert. open loads the first file itself, while
 * a name changed later goes to the file worker through load_job, whose state says which thread
 * owns its fields. wave_ may be shared between clones; the stream is each module's own.
 */
#include "modules/files/ug_wave_in.h"

#include "engine/LookupTable.h"
#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/engine_application.h"
#include "engine/file_read_stream.h"
#include "engine/file_worker.h"
#include "framework/CFile.h"
#include "modules/files/wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace {

// Frames carried from the end of buffer_ to its front at a refill: a pointer at the mark, 4 frames
// from the end, lands on frame 4, and its taps reach back to frame 1.
constexpr int history_frames = 8;
constexpr int mark_frames = 4;
constexpr unsigned read_mode = CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone;

// Loads a file by name through the application: disk, else the patch's
// embedded file of that name. *why: a file there that was refused, and why.
int load_wave(engine_application* app, const CString& name, uint64_t limit, std::shared_ptr<const wave_file>& out,
              CString& why) {
    auto w = std::make_shared<wave_file>();
    qv::file_refusal refused;
    std::unique_ptr<CFile> f(app ? app->OpenFile(name, "wav", read_mode, &refused) : nullptr);
    why = f || refused.why == qv::file_refusal::missing ? CString() : refused.text_for(name);
    const wave_file::result r = w->load(std::move(f), limit);
    if (r == wave_file::result::ok) out = std::move(w);
    return static_cast<int>(r);
}

std::unique_ptr<file_read_stream> stream_for(file_worker& worker, const std::shared_ptr<const wave_file>& w) {
    if (!w || w->whole()) return nullptr;
    return std::make_unique<file_read_stream>(worker, w->stream_file(), w->data_offset(), w->data_size());
}

} // namespace

// A "File Name" set while the engine runs: the worker loads it, the audio
// thread takes the result over and hands back what it replaced, which the
// worker frees. The audio thread writes the name only while the job is idle.
struct ug_wave_in::load_job final : file_worker_client {
    // The state passes idle, requested, done, retire and back to idle. The audio thread makes the
    // steps to requested and retire, the worker those to done and idle; a side touches the other
    // fields only while the state gives it the turn.
    enum : int { idle, requested, done, retire };

    load_job(file_worker& w, engine_application* a, uint64_t l) : worker(w), app(a), limit(l) { worker.add(this); }
    ~load_job() { worker.remove(this); }

    bool serve() override {
        switch (state.load(std::memory_order_acquire)) {
        case requested: {
            CString n = std::move(name); // the audio thread frees no text
            old_text = CString();
            wave.reset();
            // A throw still has to end in done, or is_loading would stay true and the module
            // silent.
            try {
                result = load_wave(app, n, limit, wave, problem);
                stream = stream_for(worker, wave);
            } catch (const std::exception&) {
                result = static_cast<int>(wave_file::result::cannot_open);
                wave.reset();
            }
            loaded_name = wave ? n : CString();
            // Stored last: the release pairs with the acquire in collect_load and makes the fields
            // above visible there.
            state.store(done, std::memory_order_release);
            return true;
        }
        // The fields now hold what collect_load swapped out; the frees happen here, off the audio
        // thread.
        case retire:
            wave.reset();
            stream.reset();
            loaded_name = CString();
            problem = CString();
            state.store(idle, std::memory_order_release);
            return true;
        default: return false;
        }
    }

    file_worker& worker;
    engine_application* app;
    const uint64_t limit;
    std::atomic<int> state{idle};
    CString name;
    CString old_text;
    int result = 0;
    CString loaded_name;
    CString problem; // why the file was refused, when it was
    std::shared_ptr<const wave_file> wave;
    std::unique_ptr<file_read_stream> stream;
};

ug_wave_in::ug_wave_in() : ug_wave_in(false) {}

ug_wave_in::ug_wave_in(bool player)
    : player_(player), mode_(player ? 0 : 1), whole_load_limit_(wave_file::default_whole_load_limit) {
    set_process(&ug_wave_in::process_idle);
}

ug_wave_in::~ug_wave_in() {
    job_.reset();
    stream_.reset();
}

ug_base* ug_wave_in::create_instance() {
    return new (std::nothrow) ug_wave_in;
}

void ug_wave_in::list_common_pins(InterfaceObjectArray& list, const char* gate_default) {
    pin_list pins(list);
    pins.audio_in("Gate", &gate_).default_text(gate_default).flags(1).hint("Triggers wave file playback");
    pins.audio_in("Pitch Shift", &pitch_)
        .default_text("5")
        .range("100, 0, 10, 0")
        .flags(1)
        .hint("1 Volt per Octave, 5V = Original Pitch");
    pins.audio_out("Left Out", &left_);
    pins.audio_out("Right Out", &right_);
    pins.text_in("File Name", &file_name_)
        .default_text("Wavefile")
        .list("wav")
        .flags(16)
        .hint("Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.");
}

void ug_wave_in::list_interface(InterfaceObjectArray& list) {
    list_common_pins(list, "1");
    pin_list pins(list);
    pins.enum_in("Mode", &mode_)
        .default_text("1")
        .list("File,Soundcard In")
        .hint("Selects either live audio or Wave file playback");
}

void ug_wave_in::open() {
    ug_soundcard_in_base::open();
    kernel_ = get_sinc_interpolation_table()->data;
    file_mode_ = player_ || mode_ == 0;
    if (!file_mode_) {
        set_process(&ug_base::process_nothing);
        return;
    }
    QvAudioMaster* e = get_engine();
    job_ = std::make_unique<load_job>(e->GetFileWorker(), e->GetApplication(), whole_load_limit_);
    report_load(load_now());
    choose_routine();
}

int ug_wave_in::load_now() {
    attempted_name_ = file_name_;
    if (wave_ && file_name_ == loaded_name_) return 0;
    wave_.reset();
    stream_.reset();
    loaded_name_ = CString();
    if (file_name_.IsEmpty()) return 0;
    std::shared_ptr<const wave_file> w;
    // A clone that has already loaded this name lends its wave, so the file data is held once; the
    // stream made below is separate, as clones play at their own positions.
    for (ug_base* m = get_original(); m && !w; m = m->next_clone)
        if (auto* other = dynamic_cast<ug_wave_in*>(m); other && other != this && other->wave_ &&
                                                        other->loaded_name_ == file_name_)
            w = other->wave_;
    int r = 0;
    if (!w) r = load_wave(get_engine()->GetApplication(), file_name_, whole_load_limit_, w, open_problem_);
    if (!w) return r;
    std::unique_ptr<file_read_stream> stream = stream_for(get_engine()->GetFileWorker(), w);
    take_loaded(std::move(w), std::move(stream));
    loaded_name_ = file_name_;
    return 0;
}

void ug_wave_in::take_loaded(std::shared_ptr<const wave_file> wave, std::unique_ptr<file_read_stream> stream) {
    wave_ = std::move(wave);
    stream_ = std::move(stream);
    if (!wave_) return;
    const wave_file::format& f = wave_->get_format();
    channels_ = f.channels;
    bytes_per_sample_ = f.bits / 8;
    refill_mark_ = buffer_floats - mark_frames * channels_;
    increment_ = pitch_to_increment(get_plug(pn_pitch_shift)->GetSampleValue());
}

void ug_wave_in::report_load(int result) {
    const auto r = static_cast<wave_file::result>(result);
    if (r == wave_file::result::ok || (flags & UGF_CLONE)) return;
    if (r == wave_file::result::cannot_open) {
        if (shown_) return;
        shown_ = true;
    }
    show_message(wave_file::refusal_text(r, file_name_, open_problem_));
}

bool ug_wave_in::is_loading() const {
    return load_wanted_ || (job_ && job_->state.load(std::memory_order_acquire) != load_job::idle);
}

void ug_wave_in::request_load() {
    // Only one load runs at a time; a name set meanwhile is remembered, and collect_load asks for
    // it once the job is idle. Several changes in between leave just the last name to load.
    if (job_->state.load(std::memory_order_acquire) != load_job::idle) {
        load_wanted_ = true;
        return;
    }
    load_wanted_ = false;
    // Both targets are empty (the worker took the name, let go of the old
    // text), so nothing is freed here.
    job_->name = file_name_;
    std::swap(attempted_name_, job_->old_text);
    attempted_name_ = file_name_;
    job_->state.store(load_job::requested, std::memory_order_release);
    // Woken after the store, so that serve finds the request.
    job_->worker.wake();
}

void ug_wave_in::collect_load() {
    const int s = job_->state.load(std::memory_order_acquire);
    if (s == load_job::idle && load_wanted_) request_load();
    if (s != load_job::done) return;
    // Swaps only: what is replaced goes back to the worker to be freed.
    std::swap(wave_, job_->wave);
    std::swap(stream_, job_->stream);
    std::swap(loaded_name_, job_->loaded_name);
    std::swap(open_problem_, job_->problem);
    const int result = job_->result;
    job_->state.store(load_job::retire, std::memory_order_release);
    job_->worker.wake();
    // Both pointers go out through the by-value parameters and straight back; the call is for the
    // channel count, refill mark and increment that take_loaded derives from the new wave.
    if (wave_) take_loaded(std::move(wave_), std::move(stream_));
    // With a newer name waiting, this result is for a name no longer wanted.
    if (!load_wanted_) report_load(result);
    reset_sleep_countdown();
    choose_routine();
}

void ug_wave_in::choose_routine() {
    inner_ = &ug_wave_in::process_idle;
    if (wave_ && !is_loading())
        set_process(&ug_wave_in::process_gated);
    else
        set_process(&ug_wave_in::process_idle);
}

void ug_wave_in::on_plug_state_change(uint32_t, connector* c, state_type s) {
    const UPlug* p = c ? c->destination : nullptr;
    if (!p) return;
    if (p == get_plug(pn_gate)) {
        // 2 means the gate moves and is scanned block by block; 1 means it has settled, and one
        // more block is scanned for the final edge before process_gated drops to 0.
        gate_stream_ = s == ST_RUN ? 2 : 1;
        if (file_mode_) {
            if (wave_ && !is_loading())
                set_process(&ug_wave_in::process_gated);
            else
                set_process(&ug_wave_in::process_idle);
        }
    } else if (p == get_plug(pn_pitch_shift)) {
        pitch_state_ = s;
        if (wave_) increment_ = pitch_to_increment(get_plug(pn_pitch_shift)->GetSampleValue());
    } else if (p == get_plug(pn_file_name)) {
        // The text open announces again is the one open tried.
        if (!file_mode_ || !job_ || (file_name_ == attempted_name_ && !is_loading())) return;
        shown_ = false;
        reset_sleep_countdown();
        inner_ = &ug_wave_in::process_idle;
        set_process(&ug_wave_in::process_idle);
        request_load();
    } else if (!player_ && p == get_plug(pn_mode)) {
        if (clock >= 6 && !(flags & UGF_CLONE)) show_message("For change to take effect, Restart sound");
    }
}

// The result is frames a sample with 24 fraction bits. An input of 0.5 is the original pitch and
// 0.1 more doubles it: at equal rates 0.6 gives about 2 << 24.
uint32_t ug_wave_in::pitch_to_increment(float pitch) const {
    if (!wave_) return 0;
    const double engine_rate = get_engine() ? get_engine()->GetSampleRate() : 44100.0;
    const double v = std::pow(2.0, (static_cast<double>(pitch) - 0.5) * 10.0) / engine_rate *
                     wave_->get_format().sample_rate * 16777216.0;
    // NaN and values out of range give 0, which holds the position still. Below 2^31 the sum with
    // phase_ stays under 2^32.
    if (!(v >= 0.0 && v < 2147483648.0)) return 0;
    return static_cast<uint32_t>(v);
}

// --- process routines --------------------------------------------------------

void ug_wave_in::process_gated(int offset, int count) {
    if (gate_stream_ == 0) {
        (this->*inner_)(offset, count);
        return;
    }
    const uint32_t start = clock;
    int i = offset;
    const int end = offset + count;
    // With gate_high_ false and a gate of 0 0 1 1, the first pass runs inner_ on samples 0 and 1,
    // flips gate_high_ and starts playback at 2; the second plays 2 and 3.
    while (i < end) {
        int j = i;
        while (j < end && (gate_[j] > 0.0f) == gate_high_) ++j;
        if (j > i) {
            (this->*inner_)(i, j - i);
            // clock follows the runs so that state changes sent from within carry the sample they
            // happen at; it is put back after the loop.
            clock += static_cast<uint32_t>(j - i);
        }
        if (j < end) {
            gate_high_ = !gate_high_;
            // A falling gate starts nothing and stops nothing; refill sees it and lets a loop run
            // out.
            if (gate_high_) start_playback(j);
        }
        i = j;
    }
    clock = start;
    if (gate_stream_ == 1) gate_stream_ = 0;
}

void ug_wave_in::process_idle(int offset, int count) {
    if (job_ && is_loading()) collect_load();
    if (sleep_countdown >= 0) {
        std::fill_n(left_ + offset, count, 0.0f);
        std::fill_n(right_ + offset, count, 0.0f);
    }
    sleep_countdown -= count;
    // A pending load keeps the module awake, as this routine is what polls the job.
    if (gate_stream_ == 0 && sleep_countdown <= 0 && !is_loading()) set_process(&ug_base::process_sleep);
}

void ug_wave_in::start_playback(int gate_offset) {
    if (!wave_) return;
    // Set before refill, which puts process_idle back when the file has no data.
    inner_ = channels_ == 2 ? &ug_wave_in::play_stereo : &ug_wave_in::play_mono;
    phase_ = 0;
    bytes_read_ = 0;
    // The floats the refill keeps as history: silence before the start.
    std::fill(buffer_ + buffer_floats - history_frames * channels_, buffer_ + buffer_floats, 0.0f);
    if (stream_) stream_->restart(wave_->head().size());
    refill(gate_offset);
    // Set after refill, which moves the pointer: the first file frame lies just behind the
    // history.
    read_pointer_ = history_frames * channels_;
    get_plug(pn_left_out)->TransmitState(clock, ST_RUN);
    get_plug(pn_right_out)->TransmitState(clock, ST_RUN);
    // The play routines recompute it only while the pitch input runs, so a steady pitch is taken
    // here.
    increment_ = pitch_to_increment(pitch_[gate_offset]);
}

bool ug_wave_in::refill(int offset) {
    const uint64_t size = wave_->data_size();
    // True only on the refill after the last data, so the final part-filled buffer, padded with
    // silence, is played out first.
    if (bytes_read_ >= size) {
        inner_ = &ug_wave_in::process_idle;
        reset_sleep_countdown();
        return false;
    }
    const int history = history_frames * channels_;
    std::memmove(buffer_, buffer_ + buffer_floats - history, sizeof(float) * static_cast<size_t>(history));
    const int new_floats = buffer_floats - history;
    const size_t wanted = static_cast<size_t>(new_floats) * static_cast<size_t>(bytes_per_sample_);
    size_t got = 0;
    const int64_t loop_start = wave_->loop_start();
    const int64_t loop_end = wave_->loop_end();
    // The gate is looked at once a refill, so a release lets the loop go at the next one, and the
    // data after the loop follows.
    const bool looping = wave_->has_loop() && gate_[offset] > 0.0f;
    // With a loop over bytes 1000 to 5000, position 4000 and 3000 bytes wanted, the first pass
    // takes 1000 up to the loop end and jumps to 1000; the second takes 2000, up to 3000.
    while (got < wanted) {
        size_t piece = wanted - got;
        const bool in_loop = looping && static_cast<int64_t>(bytes_read_) < loop_end;
        const uint64_t limit = in_loop ? static_cast<uint64_t>(loop_end) : size;
        piece = static_cast<size_t>(std::min<uint64_t>(piece, limit - std::min(limit, bytes_read_)));
        fetch(bytes_read_, raw_ + got, piece);
        got += piece;
        bytes_read_ += piece;
        if (in_loop && static_cast<int64_t>(bytes_read_) == loop_end)
            bytes_read_ = static_cast<uint64_t>(loop_start);
        else if (!in_loop)
            break; // the rest of the data, once
    }
    convert(got, buffer_ + history, new_floats);
    // The contents moved down by new_floats, so the pointer follows to stay on the same frame.
    read_pointer_ -= new_floats;
    return true;
}

void ug_wave_in::fetch(uint64_t position, uint8_t* out, size_t n) {
    if (n == 0) return;
    if (const uint8_t* whole = wave_->whole()) {
        std::memcpy(out, whole + position, n);
        return;
    }
    const auto& head = wave_->head();
    // Holds the bytes from the loop start on, so a jump back plays from memory while the worker is
    // sent to the window's end.
    const auto& window = wave_->loop_window();
    const uint64_t ls = static_cast<uint64_t>(std::max<int64_t>(wave_->loop_start(), 0));
    const bool offline = get_engine()->IsOfflineProcessing();
    // A request may span several sources. With a head of 1000 bytes, 300 bytes from position 900
    // take 100 from the head and 200 from the stream.
    while (n > 0) {
        const uint8_t* from = nullptr;
        uint64_t region_end = 0;
        if (position < head.size()) {
            from = head.data() + position;
            region_end = head.size();
        } else if (!window.empty() && position >= ls && position < ls + window.size()) {
            from = window.data() + (position - ls);
            region_end = ls + window.size();
        }
        size_t piece = 0;
        if (from) {
            piece = static_cast<size_t>(std::min<uint64_t>(n, region_end - position));
            std::memcpy(out, from, piece);
            // Leaving these bytes, the player goes on at region_end: the
            // worker gets there first.
            if (region_end < wave_->data_size()) stream_->restart(region_end);
        } else {
            uint64_t stop = position + n;
            // Stops short of the loop window, whose bytes the next pass copies from memory.
            if (!window.empty() && position < ls) stop = std::min(stop, ls);
            piece = static_cast<size_t>(stop - position);
            if (offline)
                stream_->read_waiting(position, out, piece);
            else
                stream_->read(position, out, piece);
            if (!gap_noted_ && stream_->missing_bytes() > 0) {
                gap_noted_ = true;
                if (!(flags & UGF_CLONE))
                    show_message("The file could not be read fast enough; the gap plays as silence.");
            }
        }
        out += piece;
        position += piece;
        n -= piece;
    }
}

void ug_wave_in::convert(size_t bytes, float* to, int floats) {
    // An incomplete last sample is dropped: 5 bytes of 16-bit data make 2 samples.
    const int samples = static_cast<int>(bytes / static_cast<size_t>(bytes_per_sample_));
    switch (bytes_per_sample_) {
    case 1:
        for (int i = 0; i < samples; ++i) to[i] = (static_cast<float>(raw_[i]) - 128.0f) / 256.0f;
        break;
    case 2:
        for (int i = 0; i < samples; ++i) {
            const auto v = static_cast<int16_t>(raw_[2 * i] | raw_[2 * i + 1] << 8);
            to[i] = static_cast<float>(v) / 32768.0f;
        }
        break;
    default: std::memcpy(to, raw_, sizeof(float) * static_cast<size_t>(samples)); break;
    }
    // The rest would otherwise repeat sound left from the refill before.
    std::fill(to + samples, to + floats, 0.0f);
}

void ug_wave_in::stop_outputs(int offset, int count) {
    get_plug(pn_left_out)->TransmitState(clock + static_cast<uint32_t>(offset), ST_STOP);
    get_plug(pn_right_out)->TransmitState(clock + static_cast<uint32_t>(offset), ST_STOP);
    (void)count;
}

void ug_wave_in::play_mono(int offset, int count) {
    play<1>(offset, count);
}

void ug_wave_in::play_stereo(int offset, int count) {
    play<2>(offset, count);
}

template <int Channels> void ug_wave_in::play(int offset, int count) {
    const bool pitch_moves = pitch_state_ == ST_RUN;
    for (int i = 0; i < count; ++i) {
        const int at = offset + i;
        if (pitch_moves) increment_ = pitch_to_increment(pitch_[at]);
        // The bits above the low 24 are whole frames. 0xC00000 plus 0x1800000 is 0x2400000: two
        // frames on, with 0x400000, a quarter, left over.
        phase_ += increment_;
        if (phase_ > 0xFFFFFF) {
            read_pointer_ += static_cast<int>(phase_ >> 24) * Channels;
            phase_ &= 0xFFFFFF;
        }
        while (read_pointer_ >= refill_mark_) {
            if (!refill(at)) {
                // i rather than at: clock already stands at the first sample of this run.
                stop_outputs(i, count - i);
                sleep_countdown -= count - i;
                std::fill(left_ + at, left_ + offset + count, 0.0f);
                std::fill(right_ + at, right_ + offset + count, 0.0f);
                return;
            }
        }
        // The top 5 fraction bits pick one of 32 kernel rows and the low 19 blend it with the
        // next, so the table needs a 33rd row. A quarter, 0x400000, is row 8 with no blend.
        const unsigned r = phase_ >> 19;
        const float w = static_cast<float>(phase_ & 0x7FFFF);
        const float w0 = 524288.0f - w;
        const float* t0 = kernel_ + 8 * r;
        const float* t1 = t0 + 8;
        const float* x = buffer_ + read_pointer_ - 3 * Channels;
        float sum[Channels] = {};
        for (int k = 0; k < 8; ++k) {
            const float tap = t0[k] * w0 + t1[k] * w;
            for (int c = 0; c < Channels; ++c) sum[c] += x[k * Channels + c] * tap;
        }
        // The two weights sum to 524288; the scale divides by twice that, so the kernel's values
        // come out halved.
        constexpr float scale = 1.0f / 1048576.0f;
        left_[at] = sum[0] * scale;
        right_[at] = sum[Channels - 1] * scale;
    }
}

// --- "Wave Player" -------------------------------------------------------------

ug_wave_player::ug_wave_player() : ug_wave_in(true) {}

ug_base* ug_wave_player::create_instance() {
    return new (std::nothrow) ug_wave_player;
}

// There is no Mode pin: player_ makes open choose the file.
void ug_wave_player::list_interface(InterfaceObjectArray& list) {
    list_common_pins(list, "10");
}

ug_base* create_ug_wave_in() {
    return new (std::nothrow) ug_wave_in;
}

ug_base* create_ug_wave_player() {
    return new (std::nothrow) ug_wave_player;
}
