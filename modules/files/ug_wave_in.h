#pragma once
// "Audio In" and "Wave Player": play a WAV file from a gate's rise, at the
// pitch of "Pitch Shift" (1 V per octave, 5 V the recorded pitch), through
// the 8-tap "Sine-C Interpolation" kernel. "Audio In" plays the file in
// "Mode" File; its live input has no device here and stays silent.
//
// Samples pass through a 4096-float buffer refilled when the read pointer
// reaches its mark; a loop is taken at a refill while "Gate" is high there,
// so a loop seam reaches the kernel as contiguous data. The bytes come from
// memory only: a file loaded whole (wave_file.h), or its head and loop
// windows and a file_read_stream that the engine's file worker keeps ahead
// of the player. Bytes the worker has not delivered play as silence, noted
// once; offline (the host says so) the refill waits for them instead.
//
// A "File Name" set while the engine runs is loaded on the worker; the
// player is silent until the file is ready. Voice clones share one load.
//
// Threads: construction, open and the loads at open on the build thread;
// the rest on the audio thread.

#include "engine/ug_soundcard_base.h"

#include <atomic>
#include <cstdint>
#include <memory>

class file_read_stream;
class wave_file;

class ug_wave_in : public ug_soundcard_in_base {
public:
    static constexpr int buffer_floats = 4096;

    ug_wave_in();
    ~ug_wave_in() override;
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it ("Wave Player" ends before
    // pn_mode).
    enum pin : int { pn_gate, pn_pitch_shift, pn_left_out, pn_right_out, pn_file_name, pn_mode };

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void read_device(int) override {}

    // Before open: data longer than this is streamed (tests lower it).
    void use_whole_load_limit(uint64_t bytes) { whole_load_limit_ = bytes; }
    // 8.24 frames per output sample at pitch p (signal units): 0 when it
    // does not fit a positive 32-bit integer.
    uint32_t pitch_to_increment(float pitch) const;
    uint32_t increment() const { return increment_; }
    bool is_loaded() const { return wave_ != nullptr; }
    // The load playing (shared by the voice clones); null when none.
    const wave_file* loaded_file() const { return wave_.get(); }
    // A load on the file worker is under way.
    bool is_loading() const;

protected:
    // "Wave Player" always plays the file.
    explicit ug_wave_in(bool player);
    void list_common_pins(InterfaceObjectArray& pins, const char* gate_default);

private:
    struct load_job;
    using inner_routine = void (ug_wave_in::*)(int offset, int count);

    // Build thread: loads the name now (shared with a clone that has it).
    int load_now();
    // Audio thread: hands the name to the worker.
    void request_load();
    // Audio thread: a finished load of the worker takes over.
    void collect_load();
    void take_loaded(std::shared_ptr<const wave_file> wave, std::unique_ptr<file_read_stream> stream);
    void report_load(int result);
    void choose_routine();

    void process_gated(int offset, int count);
    void process_idle(int offset, int count);
    void play_mono(int offset, int count);
    void play_stereo(int offset, int count);
    template <int Channels> void play(int offset, int count);
    void start_playback(int gate_offset);
    // False at the end of the data.
    bool refill(int offset);
    // The data bytes [position, position + n) into out, from memory or the
    // stream; what cannot be had reads as zeros.
    void fetch(uint64_t position, uint8_t* out, size_t n);
    void convert(size_t bytes, float* to, int floats);
    void stop_outputs(int offset, int count);

    const bool player_;
    float* gate_ = nullptr;
    float* pitch_ = nullptr;
    float* left_ = nullptr;
    float* right_ = nullptr;
    CString file_name_;
    int16_t mode_ = 0;
    bool file_mode_ = true;

    std::shared_ptr<const wave_file> wave_;
    std::unique_ptr<file_read_stream> stream_;
    CString loaded_name_;
    CString attempted_name_; // the last name loaded or handed to the worker
    CString open_problem_;   // the last load's file refused, and why
    std::unique_ptr<load_job> job_;
    bool load_wanted_ = false; // a name waits for the worker
    uint64_t whole_load_limit_;

    int channels_ = 1;
    int bytes_per_sample_ = 2;
    uint64_t bytes_read_ = 0;
    float buffer_[buffer_floats] = {};
    uint8_t raw_[buffer_floats * 4] = {};
    int read_pointer_ = 0; // in floats, on a frame's first channel
    int refill_mark_ = 0;
    uint32_t phase_ = 0;
    uint32_t increment_ = 0;
    const float* kernel_ = nullptr; // 33 phases of 8 taps

    bool gate_high_ = false;
    int gate_stream_ = 0; // 0 not scanned, 1 one more block, 2 streaming
    state_type pitch_state_ = ST_STOP;
    inner_routine inner_ = &ug_wave_in::process_idle;
    bool shown_ = false; // "Can't open" for this name (voice 0)
    bool gap_noted_ = false;
};

class ug_wave_player : public ug_wave_in {
public:
    ug_wave_player();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
};

ug_base* create_ug_wave_in();
ug_base* create_ug_wave_player();
