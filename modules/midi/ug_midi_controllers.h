#pragma once
// "Controllers": MIDI channel pressure, pitch bend and four chosen
// controllers (7 or 14 bits: a controller below 32 takes its LSB from the
// controller 32 above it) as voltages. Every change glides linearly over
// about 1/60 s; the module sleeps while nothing moves.
//   - Aftertouch: pressure / 127;
//   - Bender: -1 to +1 (0 at the centre, 8192);
//   - Controller n: the 14-bit value / 16256 (127 with LSB 0 gives 1.0).
// A "Type" of "<none>" matches no controller at all.
//
// Engine's thread, except construction and the pin list.

#include "engine/smart_output.h"
#include "modules/midi/ug_midi_device.h"

#include <array>
#include <cstdint>

class ug_midi_controllers : public ug_midi_device {
public:
    static constexpr int slot_count = 4;

    enum pin : int {
        pn_midi_in,
        pn_channel,
        pn_type_1,
        pn_type_2,
        pn_type_3,
        pn_type_4,
        pn_aftertouch,
        pn_bender,
        pn_controller_1,
        pn_controller_2,
        pn_controller_3,
        pn_controller_4,
    };

    ug_midi_controllers();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // The generators glide over int(sample rate) / 60 samples; the 14-bit
    // values start at 0.
    void open() override;
    void wake() override;
    void on_midi(uint32_t time, uint32_t message) override;

private:
    // Generators in plug order: aftertouch, bender, controllers 1 to 4.
    void set_output(int generator, float value);
    void process_generators(int offset, int count);

    std::array<int16_t, slot_count> types_{};
    std::array<int16_t, slot_count> values_{};
    std::array<smart_output, 2 + slot_count> outputs_;
};
