/*
 * Copies audio from input to output and reports on what passes: stream-state changes, MIDI,
 * voltage and denormal counts. pass_through() compares and counts samples, while two timer events
 * started in open() re-post themselves, one to print and one to refresh the display.
 * on_plug_state_change() and pass_through() share input_status_ and last_input_, which is how an
 * input that moves after being declared still gets noticed. Each report is built in a local
 * monitor_line and sent at once.
 */
#include "modules/midi/ug_monitor.h"

#include "engine/QvAudioMaster.h"
#include "engine/connector.h"
#include "engine/midi_controllers.h"
#include "framework/os.h"
#include "modules/midi/monitor_line.h"

#include <climits>
#include <cstring>
#include <new>

namespace {
// The stream-state names, without a CString per line.
const char* state_name(int s) {
    switch (s) {
    case ST_STOP: return "ST_STOP";
    case ST_STATIC: return "ST_STATIC";
    case ST_RUN: return "ST_RUN";
    default: return "GetStatString ERROR";
    }
}

// Samples in `seconds`, truncated; 0 for none, not a number or below 0.
int samples_in(double seconds, double rate) {
    const double n = seconds * rate;
    // The negated test also catches NaN. Less than one sample gives 0, which open() takes as "do
    // not print".
    if (!(n >= 1.0)) return 0;
    // Clamped because converting a double beyond the int range is undefined.
    return n >= INT_MAX ? INT_MAX : static_cast<int>(n);
}
} // namespace

ug_monitor::ug_monitor() {
    flags |= UGF_NO_VOICE_MONITOR;
    // Until the first state report arrives the input counts as running, so its changes raise no
    // error.
    input_status_ = ST_RUN;
}

ug_base* ug_monitor::create_instance() {
    return new (std::nothrow) ug_monitor;
}

void ug_monitor::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).hint("MIDI Input Plug");
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel");
    pins.audio_in("Signal in", &in_)
        .default_text("0")
        .flags(IO_NO_VOICE_MARKING)
        .hint("Signal to Monitor, passed direct through to Output");
    pins.audio_out("Signal Out", &out_);
    pins.double_param("Print Time", &print_time_)
        .default_text("0")
        .hint("Time in seconds between debug window printouts. (0 for none");
    pins.bool_param("Print Input Stat Changes", &print_status_changes_)
        .default_text("1")
        .hint("Print changes in input status to debug window");
    pins.bool_param("Print 'tick' processing", &print_ticks_)
        .default_text("0")
        .hint("Prints debug info for every processed sample (passthru routine)");
    pins.enum_in("Disp Mode", &display_mode_)
        .default_text("2")
        .list("Func List, Func Changes, In Voltage, Denormal Count");
    pins.bool_param("Use Trace Window", &use_trace_window_)
        .default_text("0")
        .hint("Prints debug information to the debugger's trace window");
    pins.bool_param("Engine Overload test", &overload_test_)
        .default_text("0")
        .hint("Overloads audio engine briefly when pressed");
}

void ug_monitor::open() {
    ug_base::open();
    build_controller_names();
    set_process(&ug_monitor::pass_through);
    const double rate = get_engine()->GetSampleRate();
    status_interval_ = static_cast<int>(rate) / 10;
    // A rate below 10 would give 0, and status_timer() would then re-post itself for the same
    // clock without end.
    if (status_interval_ < 1) status_interval_ = 1;
    print_interval_ = samples_in(print_time_, rate);
    // A patch stored with the test on does not hold up every build.
    overload_was_on_ = overload_test_;
    // With an interval of 0 the print event is never started, for the same reason.
    if (print_interval_ > 0)
        post_function_event<&ug_monitor::periodic_print>(clock + static_cast<uint32_t>(print_interval_));
    post_function_event<&ug_monitor::status_timer>(clock + static_cast<uint32_t>(status_interval_));
    monitor_line().add_text("Open", monitor_line::capacity).send(*this);
}

void ug_monitor::handle_event(ug_event* e) {
    if (e->kind != UET_MIDI) {
        ug_base::handle_event(e);
        return;
    }
    monitor_line line;
    format_midi(static_cast<uint32_t>(e->parm1), line);
    line.send(*this);
}

void ug_monitor::pass_through(int offset, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = in_ ? in_[offset + i] : 0.0f;
        // By its bits: flush-to-zero modes hide a denormal from float tests.
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        // A denormal has a zero exponent and a non-zero mantissa. The sign bit is masked out
        // first, so neither 0 nor -0 is counted.
        if ((bits & 0x7FFFFFFFu) != 0 && (bits & 0x7F800000u) == 0) ++denormal_count_;
        // Relies on the two still states comparing below ST_RUN. Declared still at 0.5, an input
        // of 0.7, 0.7, 0.8 has its first change accepted; the second prints an error from 7.00 V
        // to 8.00 V, and so does each later change.
        if (input_status_ < ST_RUN && x != last_input_) {
            if (input_status_ == ST_STATIC) {
                // The first change after the input was declared still is
                // the change it announced.
                input_status_ = ST_STOP;
            } else {
                monitor_line text;
                text.add("Inp Status ERR. Input %.2f V ->  %.2f V", last_input_ * 10.0, x * 10.0);
                print_stamped(clock + static_cast<uint32_t>(i), text);
            }
        }
        last_input_ = x;
        if (out_) out_[offset + i] = x;
    }
}

void ug_monitor::on_plug_state_change(uint32_t time, connector* c, state_type s) {
    ug_base::on_plug_state_change(time, c, s);
    if (!c) return;
    if (c->destination == get_plug(pn_signal_in)) {
        // A stopped input is stored as ST_STATIC to give pass_through() one change to accept; that
        // method moves it on to ST_STOP itself.
        input_status_ = s == ST_STOP ? ST_STATIC : s;
        // Read from the plug now, so the next sample is compared with the value at the moment of
        // the report.
        last_input_ = get_plug(pn_signal_in)->GetSampleValue();
        if (print_status_changes_) {
            monitor_line text;
            text.add("Inp Status %s.   %.3g V", state_name(s), last_input_ * 10.0);
            print_stamped(clock, text);
            // Follows the reported state s, not input_status_, and only while printing is on;
            // status_timer() compares it later.
            shown_status_ = s;
            request_refresh();
        }
        // The output is a copy of the input, so modules after this one get the same state.
        get_plug(pn_signal_out)->TransmitState(clock, s);
        return;
    }
    if (c->destination == get_plug(pn_overload_test)) {
        // Acts on the press only: neither holding the switch on nor releasing it sleeps again.
        const bool rose = overload_test_ && !overload_was_on_;
        overload_was_on_ = overload_test_;
        // The overload is what the pin is for: the one place the audio
        // thread is held.
        if (rose && (flags & UGF_OPEN)) qv::sleep_ms(overload_ms);
    }
}

void ug_monitor::status_timer() {
    if (shown_status_ != last_refreshed_status_) {
        request_refresh();
        last_refreshed_status_ = shown_status_;
        // A static state is refreshed twice: this tick shows ST_STATIC, the next finds ST_STOP and
        // refreshes again, and after that nothing differs until a new report.
        if (shown_status_ == ST_STATIC) shown_status_ = ST_STOP;
    }
    post_function_event<&ug_monitor::status_timer>(clock + static_cast<uint32_t>(status_interval_));
}

void ug_monitor::periodic_print() {
    monitor_line line;
    // The other display modes print nothing, though the timer keeps running, so a change of mode
    // takes effect at the next tick.
    if (display_mode_ == in_voltage) {
        const float v = get_plug(pn_signal_in)->GetSampleValue();
        // A steady input prints once, not at every interval.
        if (v != last_printed_voltage_) {
            last_printed_voltage_ = v;
            line.add("%f Volts\n", v * 10.0);
            line.send(*this);
        }
    } else if (display_mode_ == denormal_count) {
        if (denormal_count_ != last_printed_count_) {
            last_printed_count_ = denormal_count_;
            line.add("%d Denormals\n", denormal_count_);
            line.send(*this);
        }
    }
    post_function_event<&ug_monitor::periodic_print>(clock + static_cast<uint32_t>(print_interval_));
}

void ug_monitor::add_time_stamp(uint32_t time, double sample_rate, monitor_line& line) {
    // Kept at 1 or more, as the modulo and the division below would otherwise divide by zero.
    const uint32_t r = sample_rate >= 1.0 ? static_cast<uint32_t>(sample_rate) : 1u;
    const uint32_t within = time % r;
    // At 44100 Hz a time of 100000 is 2 s and 11800 samples, printed as "  2.267 sec (11800 samps)
    // ".
    line.add("%3d.%03d sec (%05d samps) ", static_cast<int>(time / r),
             static_cast<int>(static_cast<double>(within) * 1000.0 / sample_rate), static_cast<int>(within));
}

void ug_monitor::print_stamped(uint32_t time, const monitor_line& text) {
    monitor_line line;
    add_time_stamp(time, get_engine()->GetSampleRate(), line);
    line.add_text(text.text(), text.length());
    line.send(*this);
}

void ug_monitor::format_midi(uint32_t message, monitor_line& line) {
    const int status = static_cast<int>(message & 0xFF);
    const int d1 = static_cast<int>(message >> 8 & 0xFF);
    const int d2 = static_cast<int>(message >> 16 & 0xFF);
    int type = status & 0xF0;
    // A note-on with velocity 0 counts as a release: 0x003C90 prints "Note Off ( 60,  0)". The
    // channel nibble is already gone from type and is not printed.
    if (type == 0x90 && d2 == 0) type = 0x80;
    switch (type) {
    case 0x00: line.add("Zeros bytes!"); break;
    case 0x80: line.add("Note Off (%3d,%3d)", d1, d2); break;
    case 0x90: line.add("Note On  (%3d,%3d)", d1, d2); break;
    case 0xA0: line.add("Patern (%d)", d1); break;
    case 0xB0:
        // Names are looked up only for controllers 0 to 127, although the masked byte can reach
        // 255.
        if (d1 > 127)
            line.add("Control (ILEGAL CNTRLR 0x%02x )", d2);
        else
            line.add("Control (").add_text(controller_name(d1).c_str(), 20).add(" 0x%02x )", d2);
        break;
    case 0xC0: line.add("Prg change (%3d)", d1); break;
    case 0xD0: line.add("Channel Pressure (%3d)", d1); break;
    case 0xE0: line.add("Bender (%3d)", d1); break;
    default: line.add("Byte = %02x %02x %02x", type, d1, d2); break;
    }
    line.add("\n");
}
