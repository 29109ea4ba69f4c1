/*
 * Encodes audio blocks as WAV data and sees the file through to a finished header. open settles
 * the channel count, sample format and time limit, then picks a writer and posts the flush, stop
 * and end events. write fills buffer_, flush moves it into stream_, and end_recording or
 * write_header has the stream completed, which calls complete_file. stream_ is the sign of a file
 * in progress: it is null before a file opens and again once write_header has run. frames_written_
 * and the header depend on channels_ and bits_ staying fixed between open and completion.
 */
#include "modules/files/ug_wave_out.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/file_worker.h"
#include "engine/file_write_stream.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "framework/process_launcher.h"
#include "framework/sound_player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

constexpr unsigned create_mode = CFile::modeCreate | CFile::modeWrite | CFile::typeBinary;
constexpr double ring_seconds = 2.0;

// WAV numbers are little-endian, so the low byte goes first whatever the host's byte order: 0x1234
// is stored as 34 12.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// The clamp keeps the scaled value inside int16_t: an input of 1.0 becomes 0.999 and gives 32735,
// and -1.0 gives -32735. Unclamped, 1.0 would scale to 32768, one past the largest int16_t.
int16_t to_pcm16(float v) {
    const float limited = std::clamp(v, -0.999f, 0.999f);
    return static_cast<int16_t>(std::lround(limited * 32768.0f));
}

// Shared by all instances and by both ways of playing in play_file, so a process shows one
// playback failure at most.
std::atomic<bool> missing_player_logged{false};

} // namespace

ug_wave_out::ug_wave_out() : ug_wave_out(false) {}

ug_wave_out::ug_wave_out(bool recorder) : recorder_(recorder) {
    flags |= UGF_VOICE_BARRIER;
}

// After close this does nothing, since write_header has already released stream_.
ug_wave_out::~ug_wave_out() {
    // The header is completed here too: a file left with its reserved
    // header would not be readable.
    write_header();
}

ug_base* ug_wave_out::create_instance() {
    return new (std::nothrow) ug_wave_out;
}

void ug_wave_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Left (Mono)", &left_).flags(512);
    pins.audio_in("Right", &right_).flags(512);
    pins.text_in("File Name", &file_name_)
        .default_text("Wavefile")
        .list("wav")
        .flags(16)
        .hint("Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.");
    // Both modules bind this pin to format_, but at different places in the pin order, hence the
    // lambda called from two spots.
    auto format = [&] {
        pins.enum_param("Format", &format_).default_text("0").list("16 bit, 32 bit float").hint("Sets the file format");
    };
    if (recorder_) {
        format();
    } else {
        pins.enum_in("Mode", &mode_)
            .default_text("1")
            .list("File,Speaker,No Audio")
            .hint("'File' mode directs output to a WAV file, 'Speaker' to the default DirectSound device");
    }
    pins.double_param(recorder_ ? "Time Limit" : "Sample Time", &seconds_)
        .default_text("4")
        .hint("Sets length of WAV file, in seconds");
    pins.bool_param("Play Wavefile", &play_).default_text("0").hint("Plays sound once it is written to file");
    pins.bool_param("Report Stats", &report_stats_)
        .default_text("0")
        .hint("After writing to File, shows efficiency statistics");
    if (!recorder_) format();
}

void ug_wave_out::open() {
    ug_soundcard_out_base::open();
    frames_written_ = 0;
    ended_ = full_ = false;
    header_ok_ = true;
    rate_ = static_cast<uint32_t>(get_engine()->GetSampleRate());
    // Decided once per open. The flush interval, the writer, the ring size and the header all
    // derive from it.
    channels_ = get_plug(pn_right)->HasActiveSource() ? 2 : 1;
    // The recorder has no "Mode" pin to set mode_, so it is forced to File here and again in
    // close.
    const int mode = recorder_ ? 0 : mode_;
    if (mode == 1) {
        set_process(&ug_base::process_nothing);
        return;
    }
    if (mode == 0) {
        float_ = format_ != 0;
        bits_ = float_ ? 32 : 16;
        if (float_)
            channels_ == 2 ? set_process(&ug_wave_out::write<true, 2>) : set_process(&ug_wave_out::write<true, 1>);
        else
            channels_ == 2 ? set_process(&ug_wave_out::write<false, 2>) : set_process(&ug_wave_out::write<false, 1>);
        if (!file_name_.IsEmpty()) {
            write_position_ = 0;
            // Needs channels_ and bits_ already set, as the interval is computed from them.
            schedule_flush();
            open_output_file();
            if (!file_.IsOpen()) set_process(&ug_base::process_nothing);
        } else {
            set_process(&ug_base::process_nothing);
        }
    }
    start_time_ = std::chrono::steady_clock::now();
    const double limit = std::trunc(get_engine()->GetSampleRate() * seconds_);
    // A limit below one sample stops at once (plain unsigned arithmetic would
    // wrap round to never).
    const auto samples = static_cast<uint32_t>(std::clamp(limit, 1.0, 4294967294.0));
    if (mode == 2) {
        set_process(&ug_base::process_nothing);
        // Nothing is written in this mode; the frame count is simply reported as if the whole
        // limit had been.
        frames_written_ = samples;
    }
    // At 44100 Hz and 4 s, samples is 176400: the stop is asked for at sample 176399 and the
    // recording ends at 176400, after the last one is stored. The lower clamp of 1 also keeps
    // samples - 1 from wrapping.
    post_function_event<&ug_wave_out::stop_event>(clock + samples - 1);
    // The file holds exactly the limit's samples, whatever the engine does.
    if (stream_) post_function_event<&ug_wave_out::end_recording>(clock + samples);
}

void ug_wave_out::open_output_file() {
    QvAudioMaster* e = get_engine();
    path_ = e->MakeFullPath(file_name_, "wav");
    CString failure;
    if (!e->OpenFile(file_, file_name_, "wav", create_mode, &failure)) {
        show_message("File open error : " + failure);
        e->RequestStop();
        return;
    }
    path_ = file_.GetFilePath();
    try {
        // Reserves the first 44 bytes so that sample data starts right behind them; complete_file
        // later seeks back and overwrites them.
        const uint8_t reserved[header_bytes] = {};
        file_.Write(reserved, sizeof reserved);
    } catch (const std::exception&) {
        report_write_error();
    }
    // For 16-bit stereo at 44100 Hz this is 352800 bytes, or 172.3 buffers, rounded up to 173 plus
    // one spare: 174. At least four buffers are used however low the rate.
    const double bytes = e->GetSampleRate() * ring_seconds * channels_ * bits_ / 8;
    const auto buffers = static_cast<size_t>(std::ceil(bytes / buffer_bytes)) + 1;
    // The base is private, so the conversion has to happen here inside the class; make_unique
    // could not do it from a ug_wave_out pointer.
    file_write_completion* completion = this;
    stream_ = std::make_unique<file_write_stream>(e->GetFileWorker(), file_,
                                                  std::max<size_t>(buffers, 4) * buffer_bytes, completion);
}

// The interval is the number of frames that fill buffer_: 512 for 16-bit stereo, 1024 for 16-bit
// mono, 256 for float stereo.
void ug_wave_out::schedule_flush() {
    post_function_event<&ug_wave_out::flush_event>(clock + static_cast<uint32_t>(buffer_bytes * 8 / (channels_ * bits_)));
}

// Appends interleaved frames at write_position_, which carries over between calls because a call
// may cover only part of the buffer. There is no bounds check: the flush event must empty the
// buffer before the next frame after a full one. right_ is not read in mono.
template <bool Float, int Channels> void ug_wave_out::write(int offset, int count) {
    uint8_t* out = buffer_ + write_position_;
    for (int i = 0; i < count; ++i) {
        const float l = left_[offset + i];
        const float r = Channels == 2 ? right_[offset + i] : 0.0f;
        if constexpr (Float) {
            std::memcpy(out, &l, 4);
            out += 4;
            if constexpr (Channels == 2) {
                std::memcpy(out, &r, 4);
                out += 4;
            }
        } else {
            put16(out, static_cast<uint16_t>(to_pcm16(l)));
            out += 2;
            if constexpr (Channels == 2) {
                put16(out, static_cast<uint16_t>(to_pcm16(r)));
                out += 2;
            }
        }
    }
    write_position_ = static_cast<int>(out - buffer_);
}

// Reposts itself until the recording has ended. If this flush is the one that ends it, one more
// event still fires and returns at the check.
void ug_wave_out::flush_event() {
    if (ended_) return;
    flush();
    schedule_flush();
}

// Does nothing without a stream, with an empty buffer or after the end. Otherwise the buffer is
// emptied whatever the outcome, so the writer can start again at zero; bytes the stream refused
// are dropped and not counted in frames_written_.
void ug_wave_out::flush() {
    if (!stream_ || write_position_ == 0 || ended_) return;
    const auto bytes = static_cast<uint64_t>(write_position_);
    const uint64_t written = frames_written_ * static_cast<uint64_t>(frame_bytes());
    if (full_ || written + bytes > max_data_bytes) {
        // The header could not count more.
        if (!full_) {
            // full_ and the zero position must be set before end_recording, which calls flush
            // again: that inner call then sees an empty buffer and returns instead of recursing.
            full_ = true;
            write_position_ = 0;
            end_recording();
            stop();
        }
    } else if (get_engine()->IsOfflineProcessing() ? stream_->append_waiting(buffer_, bytes)
                                                    : stream_->append(buffer_, bytes)) {
        frames_written_ += bytes / static_cast<uint64_t>(frame_bytes());
    } else {
        report_write_error();
    }
    write_position_ = 0;
}

// The message appears once per instance, while the stop is requested on each failure.
void ug_wave_out::report_write_error() {
    if (!write_error_shown_) {
        write_error_shown_ = true;
        show_message("Error writing file");
    }
    stop();
}

void ug_wave_out::stop_event() {
    stop();
}

// The last flush has to come before ended_ is set, because flush ignores the buffer afterwards.
// Later calls return at once, so reaching the size limit first and the time limit later is
// harmless.
void ug_wave_out::end_recording() {
    if (ended_ || !stream_) return;
    flush();
    ended_ = true;
    set_process(&ug_base::process_nothing);
    stream_->request_completion();
    // Offline the host waits for us: the file is whole when the block ends.
    if (get_engine()->IsOfflineProcessing()) stream_->wait_completed();
}

double ug_wave_out::elapsed_time() {
    return static_cast<double>(clock) / get_engine()->GetSampleRate();
}

void ug_wave_out::stop() {
    get_engine()->RequestStop();
}

void ug_wave_out::on_plug_state_change(uint32_t, connector* c, state_type) {
    // Plug 2 is "File Name"; plug 3 is "Mode" on one module and "Format" on the other. All are
    // read in open only, so a change while running has no effect until the next start.
    const UPlug* p = c ? c->destination : nullptr;
    if (p && (p == get_plug(2) || p == get_plug(3)) && clock >= 6)
        show_message("For change to take effect, Restart sound");
}

void ug_wave_out::write_header() {
    // The stream stands for the file: the worker may have closed it already.
    if (!stream_) return;
    flush();
    // header_ok_ is written by complete_file, possibly on the worker, so it may be read only after
    // finish has returned.
    if (!stream_->finish()) header_ok_ = false;
    stream_.reset();
    if (!header_ok_) {
        // Destruction also comes through here, possibly with no engine to report to.
        if (get_engine()) {
            show_message("Error writing file header");
            stop();
        }
        return;
    }
    if (play_) play_file();
}

void ug_wave_out::complete_file(uint64_t data, bool ok) noexcept {
    uint8_t h[header_bytes];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of tag and size: 44 - 8 = 36 header bytes plus the
    // data.
    put32(h + 4, static_cast<uint32_t>(data + 36));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    put16(h + 20, float_ ? 3 : 1);
    put16(h + 22, static_cast<uint32_t>(channels_));
    put32(h + 24, rate_);
    // Bytes per second: 16-bit stereo at 44100 Hz gives 32 * 44100 / 8 = 176400, and the frame
    // size below is 4.
    put32(h + 28, static_cast<uint32_t>(bits_ * channels_) * rate_ / 8);
    put16(h + 32, static_cast<uint32_t>(channels_ * bits_ / 8));
    put16(h + 34, static_cast<uint32_t>(bits_));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, static_cast<uint32_t>(data));
    try {
        file_.SeekToBegin();
        file_.Write(h, sizeof h);
        file_.Close();
    } catch (const std::exception&) {
        ok = false;
        // The failure may have come before the file was closed, so closing is tried again; a
        // second exception must not leave this noexcept function.
        try {
            file_.Close();
        } catch (const std::exception&) {
        }
    }
    header_ok_ = ok;
}

void ug_wave_out::play_file() {
    // A player chosen as null skips the system's player and leads to the program below. Where a
    // player exists, its failure does not fall back to the program.
    if (qv::sound_player* player = sound_player_chosen_ ? sound_player_ : qv::os_sound_player()) {
        CString error;
        if (!player->play(qv::native_path(path_), error) && !missing_player_logged.exchange(true))
            qv::message_box("Play Wavefile: could not play " + qv::native_path(path_) + ": " + error,
                            "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
        return;
    }
    qv::process_launcher& launcher = launcher_ ? *launcher_ : qv::os_process_launcher();
    std::string error;
    // No shell: the path is one argument whatever it holds.
    const std::vector<std::string> argv = {player_program, "-q", qv::native_path(path_).str()};
    // start returning 0 is taken as failure; the flag is exchanged only then, so a successful
    // start does not use up the one message.
    if (launcher.start(argv, "/", error) == 0 && !missing_player_logged.exchange(true))
        qv::message_box(CString::Formatted("Play Wavefile: could not start %s: %s", player_program, error.c_str()),
                        "Corvalune", qv::MB_OK | qv::MB_ICONWARNING);
}

void ug_wave_out::close() {
    // Comes before the statistics, so the elapsed time includes waiting for the file to be
    // completed.
    write_header();
    const int mode = recorder_ ? 0 : mode_;
    if (report_stats_ && (mode == 0 || mode == 2)) {
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time_).count();
        if (elapsed <= 0) elapsed = 0.001;
        // Engine time over wall time: 4 s of sound rendered in 2 s shows as 200%. The 0.001 floor
        // above avoids dividing by zero.
        const double rendered = static_cast<double>(clock) / get_engine()->GetSampleRate();
        show_message(CString::Formatted("%.1f seconds of sound rendered in %.2f s.  Efficiency = %.2f%%\n", rendered,
                                        elapsed, rendered / elapsed * 100.0));
    }
    ug_soundcard_out_base::close();
}

// --- "Wave Recorder" -------------------------------------------------------------

ug_wave_recorder::ug_wave_recorder() : ug_wave_out(true) {}

ug_base* ug_wave_recorder::create_instance() {
    return new (std::nothrow) ug_wave_recorder;
}

ug_base* create_ug_wave_out() {
    return new (std::nothrow) ug_wave_out;
}

ug_base* create_ug_wave_recorder() {
    return new (std::nothrow) ug_wave_recorder;
}
