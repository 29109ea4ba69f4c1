// "MIDI Monitor" and "Monitor" on a module rig: the console lines they send
// as "prnt" messages.
#include "modules/midi/monitor_line.h"
#include "modules/midi/ug_midi_monitor.h"
#include "modules/midi/ug_monitor.h"

#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/midi_controllers.h"
#include "tests/modules/midi/voice_fixture.h"
#include "tests/modules/module_rig_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> printed(test_application& app) {
    std::vector<std::string> lines;
    for (const auto& m : app.take_messages())
        if (m.id == fourcc("prnt")) lines.emplace_back(m.text.c_str());
    return lines;
}

// A pin's variable before open, as the document's value would set it.
template <class T> void set_pin(ug_base& m, int plug, T value) {
    *static_cast<T*>(m.get_plug(plug)->data) = value;
}

template <class M> std::string line_of(uint32_t word) {
    monitor_line line;
    M::format_midi(word, line);
    return line.text();
}

// Announces ST_STATIC once at open and then writes whatever value() gives:
// an input that changes while declared still.
class still_liar : public ug_base {
public:
    still_liar() { set_process(&still_liar::process_write); }
    ug_base* create_instance() override { return new still_liar; }
    void list_interface(InterfaceObjectArray& list) override { pin_list(list).audio_out("Out", &out_); }
    void open() override {
        ug_base::open();
        get_plug(0)->TransmitState(clock, ST_STATIC);
    }
    float (*value)(uint32_t) = nullptr;

private:
    void process_write(int offset, int count) {
        for (int i = 0; i < count; ++i) out_[offset + i] = value(clock + static_cast<uint32_t>(i));
    }
    float* out_ = nullptr;
};

// One bool output holding `value`.
class bool_source : public ug_base {
public:
    explicit bool_source(bool v = false) : value(v) {}
    ug_base* create_instance() override { return new bool_source; }
    void list_interface(InterfaceObjectArray& list) override { pin_list(list).bool_out("Out", &value); }
    bool value;
};

} // namespace

TEST(MidiMonitor, LinesOfMidiWords) {
    const struct {
        uint32_t word;
        const char* line;
    } rows[] = {
        {midi_word(0x90, 60, 100), "C 1 Note On  ( 60,100)\n"},
        {midi_word(0x9F, 60, 0), "C16 Note Off ( 60,  0)\n"},
        {midi_word(0x81, 61, 64), "C 2 Note Off ( 61, 64)\n"},
        {midi_word(0xA0, 5, 6), "C 1 Poly After-touch (5, 6)\n"},
        {midi_word(0xC2, 0, 0), "C 3 Prg change (  1)\n"},
        {midi_word(0xD0, 99, 0), "C 1 Channel Pressure ( 99)\n"},
        {midi_word(0xE0, 0, 64), "C 1 Bender (  0)\n"},
        {midi_word(0xE0, 0, 0), "C 1 Bender (-64)\n"},
        {midi_word(0xB0, 200, 1), "C 1 Cntlr: ILEGAL CNTRLR\n"},
        {0xF8, "CLOCK\n"},
        {0xFA, "CLOCK - Start\n"},
        {0xFB, "CLOCK - Continue\n"},
        {0xFC, "CLOCK - Stop\n"},
        {0x12F2, "SYSTEM (12f2)\n"},
        {0, "C 1 Zeros bytes!\n"},
        {midi_word(0x35, 1, 2), "C 6 Byte = 30 01 02\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(line_of<ug_midi_monitor>(r.word), r.line) << std::hex << r.word;
    // The controller's name, then its value.
    const std::string cc = line_of<ug_midi_monitor>(midi_word(0xB0, 7, 100));
    EXPECT_EQ(cc, "C 1 Cntlr: " + std::string(controller_name(7).Left(20).c_str()) + " (100)\n");
    EXPECT_NE(cc.find("Volume"), std::string::npos) << cc;
}

TEST(DebugMonitor, LinesOfMidiWords) {
    const struct {
        uint32_t word;
        const char* line;
    } rows[] = {
        {midi_word(0x93, 60, 100), "Note On  ( 60,100)\n"},
        {midi_word(0x90, 60, 0), "Note Off ( 60,  0)\n"},
        {midi_word(0xA0, 7, 1), "Patern (7)\n"},
        {midi_word(0xC0, 4, 0), "Prg change (  4)\n"},
        {midi_word(0xE0, 3, 64), "Bender (  3)\n"},
        {midi_word(0xB0, 130, 1), "Control (ILEGAL CNTRLR 0x01 )\n"},
        {0xF8, "Byte = f0 00 00\n"},
    };
    for (const auto& r : rows) EXPECT_EQ(line_of<ug_monitor>(r.word), r.line) << std::hex << r.word;
    EXPECT_EQ(line_of<ug_monitor>(midi_word(0xB0, 7, 100)),
              "Control (" + std::string(controller_name(7).Left(20).c_str()) + " 0x64 )\n");
}

TEST(MidiMonitor, PrintsSoundOnThenEachMessageOnItsChannel) {
    module_rig rig;
    auto& mon = rig.add(new ug_midi_monitor);
    set_pin<int16_t>(mon, ug_midi_monitor::pn_channel, 2); // index 2: "3"
    rig.start();
    rig.run(64);
    UPlug* in = mon.get_plug(ug_midi_monitor::pn_midi_in);
    mon.post_midi_event(rig.now(), static_cast<int32_t>(midi_word(0x92, 60, 100)), in);
    rig.run(64);
    EXPECT_EQ(printed(rig.app), (std::vector<std::string>{"Sound ON", "C 3 Note On  ( 60,100)\n"}));
    EXPECT_FALSE(rig.engine.IsLinked(&mon)) << "sleeps between messages";
}

TEST(MidiMonitor, AFullRingDropsLinesWhole) {
    module_rig rig;
    auto& mon = rig.add(new ug_midi_monitor);
    rig.run(64);
    printed(rig.app);
    UPlug* in = mon.get_plug(ug_midi_monitor::pn_midi_in);
    for (int i = 0; i < 400; ++i)
        mon.post_midi_event(rig.now(), static_cast<int32_t>(midi_word(0x90, i % 128, 100)), in);
    rig.run(64);
    const auto lines = printed(rig.app);
    EXPECT_GT(rig.app.to_ui.dropped_messages(), 0u);
    ASSERT_GT(lines.size(), 10u);
    ASSERT_LT(lines.size(), 400u);
    for (size_t i = 0; i < lines.size(); ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "C 1 Note On  (%3d,100)\n", static_cast<int>(i % 128));
        ASSERT_EQ(lines[i], expected) << i;
    }
}

TEST(DebugMonitor, TimeStamps) {
    const struct {
        uint32_t time;
        double rate;
        const char* text;
    } rows[] = {
        {0, 44100.0, "  0.000 sec (00000 samps) "},
        {44100 * 3 + 441, 44100.0, "  3.010 sec (00441 samps) "},
        {48000 * 1000 + 47999, 48000.0, "1000.999 sec (47999 samps) "},
    };
    for (const auto& r : rows) {
        monitor_line line;
        ug_monitor::add_time_stamp(r.time, r.rate, line);
        EXPECT_STREQ(line.text(), r.text);
    }
}

// "Print Time" 0.5 s in "In Voltage": a print every 22050 samples, only
// when the voltage changed since the last.
TEST(DebugMonitor, PrintsTheVoltageTwiceASecondOnlyOnChange) {
    module_rig rig;
    auto& mon = rig.add(new ug_monitor);
    auto& src = rig.constant(0.25f, mon, ug_monitor::pn_signal_in);
    auto& out = rig.capture(mon, ug_monitor::pn_signal_out);
    set_pin(mon, ug_monitor::pn_print_time, 0.5);
    set_pin(mon, ug_monitor::pn_print_status_changes, false);
    rig.start();
    rig.run(44100 + 100, 512);
    src.set_value(rig.now() + 10, 0.5f);
    rig.run(44100, 512);
    EXPECT_EQ(printed(rig.app), (std::vector<std::string>{"Open", "2.500000 Volts\n", "5.000000 Volts\n"}));
    EXPECT_FLOAT_EQ(out.samples.back(), 0.5f);
    EXPECT_EQ(out.last_state(), ST_STATIC);
}

TEST(DebugMonitor, AStillInputThatChangesTwicePrintsOneError) {
    module_rig rig;
    auto& liar = rig.add(new still_liar);
    liar.value = [](uint32_t t) { return t < 100 ? 0.1f : t < 200 ? 0.2f : 0.3f; };
    auto& mon = rig.add(new ug_monitor);
    rig.connect(liar, 0, mon, ug_monitor::pn_signal_in);
    auto& out = rig.capture(mon, ug_monitor::pn_signal_out);
    rig.run(512);
    const auto lines = printed(rig.app);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Open");
    EXPECT_EQ(lines[1].rfind("  0.000 sec (00000 samps) Inp Status ST_STATIC.", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "  0.004 sec (00200 samps) Inp Status ERR. Input 2.00 V ->  3.00 V");
    EXPECT_FLOAT_EQ(out.samples[150], 0.2f);
}

// Counts denormal input samples and prints the count when it changed.
TEST(DebugMonitor, DenormalCount) {
    module_rig rig;
    auto& mon = rig.add(new ug_monitor);
    auto& src = rig.stream([](uint32_t t) { return t % 10 == 0 ? 1e-40f : 0.1f; });
    rig.connect(src, 0, mon, ug_monitor::pn_signal_in);
    set_pin(mon, ug_monitor::pn_print_time, 0.01); // 441 samples
    set_pin<int16_t>(mon, ug_monitor::pn_display_mode, 3);
    set_pin(mon, ug_monitor::pn_print_status_changes, false);
    rig.run(441 * 2 + 1);
    EXPECT_EQ(printed(rig.app), (std::vector<std::string>{"Open", "45 Denormals\n", "89 Denormals\n"}));
}

namespace {

// How long this thread has slept or been blocked so far: the wall-clock time
// less what it spent on a processor or waiting for one (the scheduler's
// figures), so that a loaded machine does not add to it. Without those
// figures, the wall-clock time.
std::chrono::nanoseconds time_asleep() {
    uint64_t running = 0, waiting = 0;
    std::ifstream("/proc/thread-self/schedstat") >> running >> waiting;
    return std::chrono::steady_clock::now().time_since_epoch() - std::chrono::nanoseconds(running + waiting);
}

} // namespace

// A patch stored with the overload test on opens without a stall; switching
// it on holds the audio call.
TEST(DebugMonitor, OverloadTestHoldsOnlyWhenSwitchedOn) {
    using clock = std::chrono::steady_clock;
    module_rig rig;
    auto& mon = rig.add(new ug_monitor);
    // A state event carries its source's value: the pin is off from the
    // first and on from the second.
    auto& off = rig.add(new bool_source(false));
    auto& on = rig.add(new bool_source(true));
    set_pin(mon, ug_monitor::pn_overload_test, true);
    const auto asleep = time_asleep();
    rig.run(64);
    EXPECT_LT(time_asleep() - asleep, std::chrono::milliseconds(ug_monitor::overload_ms));

    UPlug* pin = mon.get_plug(ug_monitor::pn_overload_test);
    connector off_wire(off.get_plug(0), pin);
    connector on_wire(on.get_plug(0), pin);
    mon.post_state_event(rig.now(), &off_wire, ST_STATIC);
    rig.run(64);
    mon.post_state_event(rig.now(), &on_wire, ST_STATIC);
    const auto t0 = clock::now();
    rig.run(64);
    EXPECT_GE(clock::now() - t0, std::chrono::milliseconds(ug_monitor::overload_ms));
    off_wire.Disconnect();
    on_wire.Disconnect();
}

namespace {

// "Print Time" is a double: 0.01 s is 441 samples at 44.1 kHz, where the
// float nearest 0.01 would give 440.
TEST(DebugMonitor, PrintTimeIsADouble) {
    module_rig rig;
    auto& mon = rig.add(new ug_monitor);
    auto& src = rig.stream([](uint32_t t) { return t * 1e-4f; });
    rig.connect(src, 0, mon, ug_monitor::pn_signal_in);
    EXPECT_EQ(mon.get_plug(ug_monitor::pn_print_time)->datatype, DT_DOUBLE);
    rig.set_value_text(mon, ug_monitor::pn_print_time, "0.01");
    set_pin(mon, ug_monitor::pn_print_status_changes, false);
    rig.start();
    rig.run(882);
    EXPECT_EQ(printed(rig.app).size(), 2u) << "\"Open\" and the print at 441";
    rig.run(1);
    EXPECT_EQ(printed(rig.app).size(), 1u) << "the print at 882";
}

} // namespace
