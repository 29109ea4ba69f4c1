#pragma once
// ug_control: the DSP side of a panel control (slider, list selector, text
// entry and the modules with panel faces). It adds an optional MIDI
// controller under which the program container routes incoming controller
// values to it (UET_CONTROLLER) and through which it sends its own value out
// as MIDI automation, reloads the document control's value on program
// changes (unless told to ignore them), and answers the document control's
// commands: 1 = the value changed on the panel (reload it, send it out as
// automation), 2 = the DSP object was just made (reload it quietly).
//
// Threads: everything runs on the engine's thread except where noted;
// restore_value reads the document control's slots, which the UI thread
// writes (dsp_control_slots keeps them atomic).

#include "engine/controller_client.h"
#include "engine/midi_io.h"
#include "engine/ug_base.h"

#include <cstdint>

class dsp_control_slots;

// The "MIDI Controller ID" list: every item's value is its controller number
// ("98/99 - NRPN" is 99, "100/101 - RPN" is 101).
extern const char* const controller_id_list;

// Filed in its program container's controller lists (controller_client)
// once the first value of "MIDI Controller ID" arrives, and again at every
// change; a control without a program container is filed nowhere and sends
// no automation.
class ug_control : public ug_base, public controller_client {
public:
    // Pin (and plug) order, as stored patches rely on it.
    enum pin : int {
        pn_channel,
        pn_midi_in,
        pn_midi_out,
        pn_controller_id,
        pn_ignore_program_change,
        pn_nrpn,
        pn_control_pin_count, // a derived control's own pins follow
    };

    // Commands of the document control beyond 1 (the value changed) and 2
    // (made): a setting changed while the engine runs, the argument its new
    // value. The control is filed anew at once, without a rebuild.
    enum command : int32_t {
        cmd_controller_id = 16,
        cmd_nrpn = 17,
        cmd_ignore_program_change = 18,
    };

    ug_control();

    void list_interface(InterfaceObjectArray& pins) override;
    void handle_event(ug_event* e) override;
    void on_plug_state_change(uint32_t time, connector* c, state_type s) override;
    void on_command(int32_t command, int32_t argument) override;

    // --- controller_client ---------------------------------------------------
    ug_base* controller_module() override { return this; }
    int32_t get_controller_id() const override { return controller_id_; }
    int32_t get_nrpn() const override { return nrpn_; }
    // The value normalised to 0..1, for MIDI automation.
    float get_value_as_float() override;

    // Loads the value the document control holds for program (-1: its
    // current program) and transmits it; send tells whether the change goes
    // on to the MIDI automation (the caller sends it).
    virtual void restore_value(int32_t program, bool send) = 0;
    // A controller value (normalised 0..1): true when it changed the value.
    virtual bool set_controller_value(float value);
    // UI thread (the document control's refresh): the value as text.
    virtual CString get_value_text() const;
    // The value in the document's units at full precision, for controls
    // whose text rounds it (the refresh then loses nothing); false for
    // the others. Any thread.
    virtual bool get_value_precise(double& value) const;

    // Reloads the program's value, unless program changes are ignored.
    void on_program_change(int32_t ignored, int32_t program) override;

    bool ignores_program_change() const { return ignore_program_change_; }

protected:
    // The document control's slots; none when built without one.
    dsp_control_slots* get_control_slots() const;
    // For subclasses that list the "Ignore Program Change" pin themselves.
    bool& ignore_program_change_flag() { return ignore_program_change_; }

private:
    // Into the program container's list of the current controller id.
    void refile();

    int16_t controller_id_ = -1; // -1: none
    int16_t nrpn_ = 0;
    bool ignore_program_change_ = false;

    // Pins the DSP side lists but does not use: each control keeps its own,
    // so that no two engines write one variable.
    int16_t channel_ = -1;
    midi_input midi_in_;
    midi_output midi_out_;
};
