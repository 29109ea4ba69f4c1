#pragma once
// "Voltage To List": picks an entry of the enum list that "List Out" is
// wired to from a voltage, 0 V for the first entry and 10 V for the last,
// evenly between. Each entry's window is widened by a third of a step on
// both sides, so a voltage between two entries keeps the present one. An
// empty list picks nothing.

#include "engine/ug_base.h"

#include <cstdint>
#include <vector>

class ug_voltage_to_enum : public ug_base {
public:
    ug_voltage_to_enum();
    ug_base* create_instance() override;

    // Pin order, as stored patches rely on it.
    enum pin : int { pn_signal_in, pn_list_out };

    void list_interface(InterfaceObjectArray& pins) override;
    // Reads the list from the document module's first enum output plug.
    void open() override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;

    int entry_count() const { return count_; }

private:
    void process_convert(int offset, int count);
    void convert(float x, uint32_t time);
    void set_bounds(int entry);
    int16_t entry_value(int entry) const;

    float* in_ = nullptr;
    float lower_ = 0;
    float upper_ = 0;
    int16_t output_ = 0;
    int count_ = 0;
    // Plain lists keep their values; ranges are answered from their start.
    std::vector<int16_t> values_;
    bool range_ = false;
    int32_t range_start_ = 0;
};
