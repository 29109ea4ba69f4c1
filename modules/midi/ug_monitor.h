#pragma once
// "Monitor": a debug view of one audio signal, passed straight through from
// "Signal in" to "Signal Out". It prints to its console the stream-state
// changes of the input, a change of a static input's value ("Inp Status
// ERR."), the input's voltage or its count of denormal samples every "Print
// Time" seconds (only when it changed), and the MIDI on "MIDI In".
// "Engine Overload test" holds the audio call 300 ms each time it is
// switched on.
//
// Engine's thread, except construction and the pin list.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>

class monitor_line;

class ug_monitor : public ug_base {
public:
    enum pin : int {
        pn_midi_in,
        pn_channel,
        pn_signal_in,
        pn_signal_out,
        pn_print_time,
        pn_print_status_changes,
        pn_print_ticks,
        pn_display_mode,
        pn_use_trace_window,
        pn_overload_test,
    };
    enum display_mode : int16_t { func_list, func_changes, in_voltage, denormal_count };
    static constexpr int overload_ms = 300;

    ug_monitor();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;
    void handle_event(ug_event* e) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    // The line printed for a MIDI word, its "\n" included.
    static void format_midi(uint32_t message, monitor_line& line);
    // "%3d.%03d sec (%05d samps) " for a sample time at the rate.
    static void add_time_stamp(uint32_t time, double sample_rate, monitor_line& line);

    int denormals() const { return denormal_count_; }
    // The input state last printed: what the console's refresh shows.
    int shown_status() const { return shown_status_; }

private:
    void pass_through(int offset, int count);
    void status_timer();
    void periodic_print();
    // Time stamp, then the text, as one line.
    void print_stamped(uint32_t time, const monitor_line& text);

    midi_input midi_in_; // its channel_filter is the "Channel" pin's variable
    float* in_ = nullptr;
    float* out_ = nullptr;
    double print_time_ = 0.0;
    bool print_status_changes_ = true;
    bool print_ticks_ = false;      // stored, unused
    bool use_trace_window_ = false; // stored, unused
    bool overload_test_ = false;
    bool overload_was_on_ = false;
    int16_t display_mode_ = in_voltage;

    int shown_status_ = 0;
    int last_refreshed_status_ = 0;
    int denormal_count_ = 0;
    int last_printed_count_ = -1;
    int print_interval_ = 0;
    int status_interval_ = 0;
    float last_printed_voltage_ = 0.0f;
    float last_input_ = 0.0f;
    int input_status_ = 0;
};
