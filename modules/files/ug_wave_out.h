#pragma once
// "Audio Out" and "Wave Recorder": write what reaches "Left (Mono)" and
// "Right" into a WAV file, 16-bit PCM or 32-bit float, for "Time Limit"
// (or "Sample Time") seconds of engine time, then ask the engine to stop.
// "Audio Out" writes in "Mode" File only; "No Audio" keeps the time limit
// and writes nothing; "Speaker" has no device here.
//
// Samples gather in a 2048-byte buffer, flushed by a function event timed to
// the sample at which it is full. A flush hands the buffer to the engine's
// file worker (file_write_stream); the audio thread never writes the file.
// At the time limit the recording ends whether or not the engine stops (a
// host keeps it running): the last samples go out and the worker writes the
// 44-byte header and closes the file. Closing (or destroying) the module
// completes a file still open the same way, so the file is always complete.
// The file is a plain file of the "wav" folder (QvAudioMaster::OpenFile),
// and the data stops short of 4 GiB, which the header cannot count past.
//
// "Play Wavefile" plays the finished file with the system's sound player
// where there is one (qv::sound_player), else with a player program
// started without a shell; after close, never on the audio thread.
//
// Threads: open, close and destruction on the build thread; the writers,
// flushes and the stop on the audio thread.

#include "engine/file_write_stream.h"
#include "engine/ug_soundcard_base.h"
#include "framework/CFile.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace qv {
class process_launcher;
class sound_player;
}

class ug_wave_out : public ug_soundcard_out_base, private file_write_completion {
public:
    static constexpr int buffer_bytes = 2048;
    static constexpr int header_bytes = 44;
    // The data the header can describe: its size + 36 fits 32 bits.
    static constexpr uint64_t max_data_bytes = 0xFFFFFFFFull - 36 - (0xFFFFFFFFull - 36) % buffer_bytes;
    // Text of a missing player, logged once per process.
    static constexpr const char* player_program = "aplay";

    ug_wave_out();
    ~ug_wave_out() override;
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_left, pn_right, pn_file_name, pn_mode, pn_sample_time, pn_play, pn_report, pn_format };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void close() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // The base's device operations: no device here.
    int32_t device_channel_count() override { return 0; }
    void write_device(int) override {}
    void close_device() override {}
    // The module's elapsed engine time in seconds.
    virtual double elapsed_time();
    // Asks the engine to stop.
    virtual void stop();
    virtual void spare() {}

    // Before close: "Play Wavefile" starts the player through this launcher
    // (tests); it must outlive the module.
    void use_launcher(qv::process_launcher& launcher) { launcher_ = &launcher; }
    // Before close: plays through this player (tests; it must outlive the
    // module), or with none through the player program, as on a system
    // without a player of its own.
    void use_sound_player(qv::sound_player* player) {
        sound_player_ = player;
        sound_player_chosen_ = true;
    }
    int channels() const { return channels_; }
    uint64_t frames_written() const { return frames_written_; }
    // The time limit (or the header's limit) ended the recording.
    bool recording_ended() const { return ended_; }
    // The file's path once opened (also after close).
    const CString& file_path() const { return path_; }

protected:
    // "Wave Recorder": always a file; its pin list has "Format" as plug 3
    // and "Time Limit" for "Sample Time".
    explicit ug_wave_out(bool recorder);

private:
    template <bool Float, int Channels> void write(int offset, int count);
    void open_output_file();
    void schedule_flush();
    void flush();
    void flush_event();
    // Build thread: the file completed (the worker may have done so at the
    // limit), then the player.
    void write_header();
    // The worker, or the build thread: header, close.
    void complete_file(uint64_t data_bytes, bool ok) noexcept override;
    void play_file();
    void report_write_error();
    void stop_event();
    // Audio thread: nothing more is recorded; the file is completed.
    void end_recording();
    int frame_bytes() const { return channels_ * bits_ / 8; }

    const bool recorder_;
    float* left_ = nullptr;
    float* right_ = nullptr;
    int channels_ = 1;
    bool report_stats_ = false;
    int16_t format_ = 0;
    bool play_ = false;
    double seconds_ = 4.0;
    std::chrono::steady_clock::time_point start_time_{};
    uint64_t frames_written_ = 0;
    CFile file_;
    CString path_;
    CString file_name_;
    int16_t mode_ = 0;
    uint8_t buffer_[buffer_bytes] = {};
    int write_position_ = 0;
    int bits_ = 16;
    bool float_ = false;
    std::unique_ptr<file_write_stream> stream_;
    bool write_error_shown_ = false;
    bool full_ = false;  // the data reached max_data_bytes
    bool ended_ = false; // audio thread: end_recording ran
    uint32_t rate_ = 44100;
    bool header_ok_ = true; // complete_file's; read after the stream finished
    qv::process_launcher* launcher_ = nullptr;
    qv::sound_player* sound_player_ = nullptr;
    bool sound_player_chosen_ = false;
};

class ug_wave_recorder : public ug_wave_out {
public:
    ug_wave_recorder();
    ug_base* create_instance() override;
    // Pin order of "Wave Recorder".
    enum pin : int { pn_left, pn_right, pn_file_name, pn_format, pn_time_limit, pn_play, pn_report };
};

ug_base* create_ug_wave_out();
ug_base* create_ug_wave_recorder();
