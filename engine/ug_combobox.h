#pragma once
// ug_combobox: the DSP side of the list selector ("List Entry"). Its "Choice"
// output carries the selected entry's value; the panel, a program change or
// a MIDI controller (mapped over the list text's entries) selects it.

#include "engine/ug_control.h"

#include <atomic>
#include <cstdint>

class ug_combobox : public ug_control {
public:
    enum pin : int { pn_choice = pn_control_pin_count, pn_appearance, pn_show_title };

    ug_combobox();
    ug_base* create_instance() override { return new (std::nothrow) ug_combobox; }
    // Voice clones map controller values over the same list.
    ug_base* clone(clone_lookup& lookup) override;

    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

    void restore_value(int32_t program, bool send) override;
    bool set_controller_value(float value) override;
    // UI thread: "%d" of the current value.
    CString get_value_text() const override;
    float get_value_as_float() override;

    // Build thread: the enum list the controller values are mapped over.
    void set_list_text(const CString& list) { list_text_ = list; }
    const CString& get_list_text() const { return list_text_; }
    int16_t get_value() const { return value_; }

private:
    void set_current(int16_t v);

    CString list_text_;
    int16_t value_ = 0;
    // The value as the UI thread reads it (the pin variable is the audio
    // thread's own).
    std::atomic<int16_t> shown_value_{0};
    int16_t appearance_ = 0; // panel only
    bool show_title_ = true; // panel only
};
