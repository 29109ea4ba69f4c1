/*
 * Turns blocks of input samples into spectrum and band levels for a panel. Two process routines
 * take turns: capture fills capture_ and calls analyse when it is full, then wait_for_display
 * idles until the document has no refresh pending. open fetches the arrays and starts the cycle,
 * and also posts one analyse as a timed event. Both ways into analyse reset captured_, so the next
 * capture starts at the front of the buffer.
 */
#include "modules/meters/ug_freq_anal.h"

#include "engine/QvAudioMaster.h"
#include "engine/display_array.h"
#include "engine/dsp_document_module.h"
#include "modules/meters/fft_radix2.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double bin_scale = 0.0083984375;
constexpr double band_scale = 0.1025390625;
constexpr double level_floor = 1e-11;

// The floor keeps log10 off zero: silence reads about -130.8 with bin_scale and -119.9 with
// band_scale.
float level(double x, double scale) {
    return static_cast<float>(10.0 * std::log10(std::max(x, level_floor) * scale));
}

// m between its bins; the last bin past the end.
double interpolate(const float* m, double x) {
    const int i = static_cast<int>(x);
    if (i >= ug_freq_anal::bins) return m[ug_freq_anal::bins];
    const double f = x - i;
    return (1.0 - f) * m[i] + f * m[i + 1];
}

} // namespace

float ug_freq_anal::bin_floor() {
    return level(0.0, bin_scale);
}

float ug_freq_anal::band_floor() {
    return level(0.0, band_scale);
}

ug_freq_anal::ug_freq_anal() {
    flags |= UGF_NO_VOICE_MONITOR | UGF_VOICE_BARRIER;
    for (int i = 0; i < size; ++i) {
        const double s = std::sin(M_PI * i / size);
        window_[i] = static_cast<float>(s * s);
    }
}

ug_base* ug_freq_anal::create_instance() {
    return new (std::nothrow) ug_freq_anal;
}

void ug_freq_anal::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Signal in", &signal_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.enum_param("Frequency Scale", &scale_)
        .default_text("1")
        .list("Linear, Log")
        .hint("Changes Frequency scaling");
}

void ug_freq_anal::open() {
    ug_base::open();
    dsp_document_module* doc = get_document_module();
    spectrum_ = doc ? doc->GetDisplayArray(display_spectrum) : nullptr;
    bands_ = doc ? doc->GetDisplayArray(display_bands) : nullptr;
    captured_ = 0;
    waiting_ = false;
    set_process(static_cast<process_routine>(&ug_freq_anal::capture));
    // Once more after the first 1024 samples, on what is held then.
    post_function_event<&ug_freq_anal::analyse>(clock + size);
}

void ug_freq_anal::capture(int offset, int count) {
    if (!spectrum_ || !bands_ || !signal_) return;
    // With 1000 samples held, a block of 64 gives 24 and its other 40 are dropped.
    const int n = std::min(count, size - captured_);
    std::copy_n(signal_ + offset, n, capture_ + captured_);
    captured_ += n;
    if (captured_ < size) return;
    analyse();
    waiting_ = true;
    set_process(static_cast<process_routine>(&ug_freq_anal::wait_for_display));
}

void ug_freq_anal::wait_for_display(int offset, int count) {
    const dsp_document_module* doc = get_document_module();
    if (doc && doc->IsRefreshPending()) return;
    waiting_ = false;
    // The routine is switched before the call, since capture may fill up on this block and switch
    // back to waiting.
    set_process(static_cast<process_routine>(&ug_freq_anal::capture));
    capture(offset, count);
}

float ug_freq_anal::band_value(const float* m, int band, double sample_rate) {
    const double s = 11.0 / band_count;
    const double c = band * s;
    // Band edges in bins, half a band either side of the centre. Band 480 is centred on 10240 Hz;
    // at 44100 Hz a is about 236.56 and b about 239.99, so q = 236 and r = 239.
    const double a = 10.0 * std::exp2(c - s / 2) * size / sample_rate + 0.5;
    const double b = std::min(10.0 * std::exp2(c + s / 2) * size / sample_rate + 0.5, double(bins));
    // The negated test also stops a NaN before the cast to int.
    if (!(a <= bins)) return 0.0f;
    const int q = static_cast<int>(a), r = static_cast<int>(b);
    double v;
    if (q >= r) {
        v = (b - a) * interpolate(m, (a + b) / 2);
    } else {
        // Area under the interpolated curve: a part bin at either end, then trapezoids for the
        // whole bins between.
        v = (q + 1 - a) * interpolate(m, a) + (b - r) * interpolate(m, b);
        for (int j = q + 1; j <= r - 1; ++j) v += (m[j] + m[j + 1]) / 2.0;
    }
    return static_cast<float>(v);
}

void ug_freq_anal::analyse() {
    captured_ = 0;
    if (!spectrum_ || !bands_) return;
    for (int k = 0; k < size; ++k) work_[k] = capture_[k] * window_[k];
    fft_real_packed(work_, size);
    // The packed layout keeps DC and Nyquist as single real values in slots 0 and 1, so they are
    // handled apart from the pairs.
    magnitude_[0] = std::fabs(work_[0]) * 0.5f;
    magnitude_[bins] = std::fabs(work_[1]);
    for (int k = 1; k < bins; ++k) magnitude_[k] = std::hypot(work_[2 * k], work_[2 * k + 1]);

    const QvAudioMaster* e = get_engine();
    const double rate = e ? e->GetSampleRate() : 44100.0;
    const int bands = std::min(band_count, static_cast<int>(bands_->size()));
    for (int i = 0; i < bands; ++i) bands_->set(static_cast<size_t>(i), level(band_value(magnitude_, i, rate), band_scale));
    const int shown = std::min(bins, static_cast<int>(spectrum_->size()));
    for (int k = 0; k < shown; ++k) {
        const size_t i = static_cast<size_t>(k);
        // Three parts old to one part new: -100 followed by a level of -60 shows -90. The bands
        // above are not smoothed.
        spectrum_->set(i, (3.0f * spectrum_->get(i) + level(magnitude_[k], bin_scale)) / 4.0f);
    }
    request_refresh();
}
