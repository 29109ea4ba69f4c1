/*
 * Measures the spectrum of two synths over time and stores each as a matrix of rows (frames) by
 * logarithmic bands. open() starts a capture of the original; measure() has the trigger play a
 * note, capture() fills a ring buffer, and analyse_frame() runs every hop samples until all rows
 * are done. The first matrix is copied to the reference, then the clone is measured into the
 * working one. After that, silence_wait() holds the next clone capture back until the sound has
 * died away.
 */
#include "modules/sequencers/ug_genprog.h"

#include "engine/QvAudioMaster.h"
#include "engine/Voice.h"
#include "engine/display_array.h"
#include "engine/dsp_document_module.h"
#include "engine/ug_container.h"
#include "modules/meters/fft_radix2.h"
#include "modules/sequencers/ug_genprog_trigger.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr size_t matrix_size = static_cast<size_t>(ug_genprog::rows) * ug_genprog::bands;

bool holds_matrix(const display_array* a) {
    return a && a->size() >= matrix_size;
}

} // namespace

ug_genprog::ug_genprog() {
    flags |= UGF_VOICE_BARRIER;
    for (int i = 0; i < size; ++i) {
        // A sine-squared (Hann) window: 0 at the start and 1 in the middle, so the cut ends of a
        // frame do not smear the spectrum.
        const double s = std::sin(i * M_PI / size);
        window_[i] = static_cast<float>(s * s);
    }
}

ug_base* ug_genprog::create_instance() {
    return new (std::nothrow) ug_genprog;
}

void ug_genprog::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.audio_in("Original", &original_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.audio_in("Clone", &clone_).default_text("0").flags(IO_NO_VOICE_MARKING);
    pins.enum_param("Mode", &mode_).default_text("0").list("Program,Compare");
}

int ug_genprog::band_of_bin(int k, double sample_rate) {
    const double f = k * sample_rate / size;
    // Drops bin 0, whose logarithm would be minus infinity.
    if (!(f > 0.5)) return -1;
    const double top = std::log2(sample_rate / 2) - std::log2(40.0);
    // Bands split the range from 40 Hz to half the sample rate evenly by pitch. At 44100 Hz that
    // is about 9.11 octaves, so 80 Hz, one octave up, falls at 28.1 and goes to band 28.
    const double b = (std::log2(f) - std::log2(40.0)) / top * bands;
    if (!(b >= 0)) return -1;
    // A row has no band 256 (half the sample rate itself).
    return std::min(static_cast<int>(b), bands - 1);
}

ug_genprog_trigger* ug_genprog::find_trigger() const {
    const ug_container* c = get_parent_container();
    const Voice* v = c ? c->GetVoice(0) : nullptr;
    if (!v) return nullptr;
    for (ug_base* m : v->modules)
        if (auto* t = dynamic_cast<ug_genprog_trigger*>(m)) return t;
    return nullptr;
}

void ug_genprog::open() {
    ug_base::open();
    set_process(&ug_base::process_nothing);
    dsp_document_module* doc = get_document_module();
    working_ = doc ? doc->GetDisplayArray(display_working) : nullptr;
    reference_ = doc ? doc->GetDisplayArray(display_reference) : nullptr;
    // An array too short for the whole matrix counts as absent, so later writes need only a null
    // test.
    if (!holds_matrix(working_)) working_ = nullptr;
    if (!holds_matrix(reference_)) reference_ = nullptr;
    trigger_ = find_trigger();
    if (!trigger_) {
        show_message("You need a 'GenProg Trigger unit' to trigger the two synths");
        if (QvAudioMaster* e = get_engine()) e->RequestStop();
        // Returning here keeps measure() from being reached with no trigger, which it uses
        // unchecked.
        return;
    }
    const QvAudioMaster* e = get_engine();
    const double rate = e ? e->GetSampleRate() : 44100.0;
    for (int k = 0; k < size / 2; ++k) band_map_[k] = band_of_bin(k, rate);
    store_reference_ = true;
    done_ = false;
    measure(ug_genprog_trigger::target_reference);
}

void ug_genprog::on_command(int32_t command, int32_t argument) {
    if (command != command_measure_clone) {
        ug_base::on_command(command, argument);
        return;
    }
    // Only arms the measurement: silence_wait() starts it after 100 quiet samples.
    silence_ = 100;
    done_ = false;
}

const float* ug_genprog::measured() const {
    return measuring_original_ ? original_ : clone_;
}

void ug_genprog::measure(int target) {
    done_ = false;
    // Clears the last capture, so the first frames see silence before the note and not the tail of
    // the other synth.
    std::fill(std::begin(ring_), std::end(ring_), 0.0f);
    write_ = 0;
    measuring_original_ = target == ug_genprog_trigger::target_reference;
    frame_ = 0;
    const uint32_t at = trigger_->play(clock, target, note, velocity, note_length);
    // play() returns the time from which the frames are counted, so the first one ends a hop after
    // it.
    post_function_event<&ug_genprog::analyse_frame>(at + hop);
    capturing_ = true;
    set_process(static_cast<process_routine>(&ug_genprog::capture));
}

void ug_genprog::capture(int offset, int count) {
    const float* in = measured();
    if (!in) return;
    for (int i = 0; i < count; ++i) {
        ring_[write_] = in[offset + i];
        // After each step write_ points at the oldest sample, which is where analyse_frame()
        // starts reading.
        write_ = (write_ + 1) % size;
    }
}

void ug_genprog::analyse_frame() {
    for (int i = 0; i < size; ++i) {
        // Unrolls the ring into time order, as complex pairs with a zero imaginary part.
        work_[2 * i] = ring_[(write_ + i) % size] * window_[i];
        work_[2 * i + 1] = 0.0f;
    }
    fft_complex(work_, size);
    std::fill(std::begin(row_), std::end(row_), 0.0f);
    int last = -1;
    for (int k = 0; k < size / 2; ++k) {
        const int b = band_map_[k];
        if (b < 0) continue;
        const float re = work_[2 * k] / size, im = work_[2 * k + 1] / size;
        const float p = re * re + im * im;
        // Low bins lie further apart than bands. If the last band filled was 0 and this bin falls
        // in band 3, bands 1 to 3 each get a third of its power.
        if (last < b) {
            // Bands between bins share the bin's power.
            for (int j = last + 1; j <= b; ++j) row_[j] = p / static_cast<float>(b - last);
            last = b;
        } else {
            // Higher up, several bins fall in one band and their powers add.
            row_[last] += p;
        }
    }
    const size_t base = static_cast<size_t>(frame_) * bands;
    for (int j = 0; j < bands; ++j) {
        // The floor of 1e-11 keeps the logarithm finite for an empty band. An amplitude of 1/16
        // gives level 40 and is stored as 1.0; levels below 0 are stored as 0.
        const double level = 10.0 * std::log10(16.0 * std::max(std::sqrt(double(row_[j])), 1e-11)) + 40.0;
        row_[j] = static_cast<float>(std::max(level * 0.025, 0.0));
        if (working_) working_->set(base + static_cast<size_t>(j), row_[j]);
    }
    if (++frame_ < rows)
        post_function_event<&ug_genprog::analyse_frame>(clock + hop);
    else
        end_of_capture();
}

void ug_genprog::end_of_capture() {
    capturing_ = false;
    request_refresh();
    if (store_reference_) {
        if (working_ && reference_)
            for (size_t i = 0; i < matrix_size; ++i) reference_->set(i, working_->get(i));
        // Cleared before measure(), so the next capture to end takes the other path and leaves the
        // reference alone.
        store_reference_ = false;
        measure(ug_genprog_trigger::target_clone);
        return;
    }
    if (mode_ == mode_compare) {
        if (QvAudioMaster* e = get_engine()) e->RequestStop();
        request_refresh();
    } else {
        // In Program mode no new capture starts until command_measure_clone clears this.
        done_ = true;
    }
    set_process(static_cast<process_routine>(&ug_genprog::silence_wait));
}

void ug_genprog::silence_wait(int offset, int count) {
    // Counts silent samples only: the audio thread never waits here.
    if (const float* in = measured()) {
        for (int i = 0; i < count; ++i) {
            --silence_;
            // One louder sample restarts the count, so the 100 quiet samples must come in a row.
            if (std::fabs(in[offset + i]) > 1e-6f) silence_ = 100;
        }
    }
    // Tested once per block, after all its samples have been counted.
    if (!done_ && silence_ <= 0) measure(ug_genprog_trigger::target_clone);
}
