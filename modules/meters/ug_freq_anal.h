#pragma once
// ug_freq_anal ("Freq Analyser"): takes 1024 samples of "Signal in", windows
// them (periodic Hann) and transforms them, then writes into its document's
// arrays a smoothed spectrum of 512 linear bins and 528 bands of 1/48
// octave from 10 Hz, both as levels, and asks for a refresh. It captures
// again only once the panel has served that refresh (or the refresh could
// not be sent at all), so analyses follow the panel's pace.
//
// Engine's thread. The arrays belong to the document (GetDisplayArray with
// display_spectrum and display_bands); without them the module does nothing.

#include "engine/ug_base.h"

#include <cstdint>

class display_array;

class ug_freq_anal : public ug_base {
public:
    enum pin : int { pn_signal_in, pn_frequency_scale };
    enum display : int { display_spectrum = 0, display_bands = 1 };
    static constexpr int size = 1024;
    static constexpr int bins = size / 2;
    static constexpr int band_count = 528;
    // 10 log10(1e-11 x scale): what silence reads.
    static float bin_floor();
    static float band_floor();

    ug_freq_anal();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    int16_t frequency_scale() const { return scale_; }
    bool waiting_for_display() const { return waiting_; }
    // The band's sum of magnitudes m[0 .. bins], 0 past the top bin.
    static float band_value(const float* m, int band, double sample_rate);

private:
    void capture(int offset, int count);
    void wait_for_display(int offset, int count);
    void analyse();

    float* signal_ = nullptr;
    int16_t scale_ = 1;
    display_array* spectrum_ = nullptr;
    display_array* bands_ = nullptr;
    bool waiting_ = false;
    int captured_ = 0;
    float capture_[size] = {};
    float work_[size] = {};
    float magnitude_[bins + 1] = {};
    float window_[size] = {};
};
