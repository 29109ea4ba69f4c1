#pragma once
// ug_genprog ("GenProg"): compares a clone instrument with a reference. The
// "GenProg Trigger" of the same container plays note 38 into each in turn;
// this module records each response as a spectrogram of 100 frames (512
// samples apart) of 256 log-spaced bands from 40 Hz to half the sample rate,
// the reference's into the document's reference matrix, the clone's into
// its working matrix, and asks for a refresh after each. "Compare" then asks
// the engine to stop; "Program" waits for command 3 and measures the clone
// again once its output has been silent for 100 samples.
//
// Engine's thread. The matrices belong to the document (GetDisplayArray
// with display_working and display_reference, rows x bands floats each).

#include "engine/ug_base.h"

#include <cstdint>

class display_array;
class ug_genprog_trigger;

class ug_genprog : public ug_base {
public:
    enum pin : int { pn_original, pn_clone, pn_mode };
    enum mode_t : int16_t { mode_program = 0, mode_compare = 1 };
    enum display : int { display_working = 0, display_reference = 1 };
    static constexpr int rows = 100;
    static constexpr int bands = 256;
    static constexpr int size = 1024;
    static constexpr int hop = size / 2;
    static constexpr int command_measure_clone = 3;
    static constexpr int note = 38;
    static constexpr int velocity = 100;
    static constexpr int note_length = 10000;

    ug_genprog();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void on_command(int32_t command, int32_t argument) override;

    // The band of FFT bin k (0 .. size / 2 - 1) at the sample rate, or -1.
    static int band_of_bin(int k, double sample_rate);
    int band_map(int k) const { return band_map_[k]; }
    // Frames recorded of the measurement under way.
    int frame() const { return frame_; }
    bool measuring_reference() const { return store_reference_; }
    bool done() const { return done_; }
    bool capturing() const { return capturing_; }

private:
    void measure(int target);
    void capture(int offset, int count);
    void silence_wait(int offset, int count);
    void analyse_frame();
    void end_of_capture();
    ug_genprog_trigger* find_trigger() const;
    const float* measured() const;

    float* original_ = nullptr;
    float* clone_ = nullptr;
    int16_t mode_ = mode_program;
    ug_genprog_trigger* trigger_ = nullptr;
    display_array* working_ = nullptr;
    display_array* reference_ = nullptr;
    bool measuring_original_ = true;
    bool store_reference_ = false;
    bool done_ = false;
    bool capturing_ = false;
    int silence_ = 0;
    int frame_ = 0;
    int write_ = 0;
    float ring_[size] = {};
    float window_[size] = {};
    float work_[2 * size] = {};
    float row_[bands] = {};
    int band_map_[size / 2] = {};
};
