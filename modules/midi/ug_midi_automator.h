#pragma once
// The two DSP halves of "MIDI Automator", which its document module builds
// into a container that owns its programs.
//
// ug_midi_automator (the container's automation receiver) turns incoming
// controllers, RPNs and NRPNs (data entry on 6 and 38) into values 0..1:
// to the controls filed under the controller (ug_container::
// dispatch_controller) and to the per-program parameters mapped to its MIDI
// id (dsp_patch_manager::OnMidiController). MIDI ids: 0x2000000 + controller,
// 0x3000000 + RPN, 0x4000000 + NRPN. Values are 14 bits over 16256, so 127
// with LSB 0 is 1.0. Data entry is kept per RPN / NRPN in a table made at
// open, so nothing allocates on the audio thread.
//
// ug_midi_automator_out (the container's automation sender) sends the
// values of changed controls and parameters as controller messages on the
// automator's "MIDI Out": a controller below 32 with its LSB on the one 32
// above, an NRPN or RPN as its number (99/98 or 101/100) followed by data
// entry (6 and 38). A message older than the last one sent is dropped.
//
// Engine's thread, except construction and the pin lists.

#include "engine/automation_sender.h"
#include "engine/midi_io.h"
#include "modules/midi/ug_midi_device.h"

#include <cstdint>
#include <memory>

class ug_midi_automator : public ug_midi_device {
public:
    static constexpr int pair_count = 32;
    // NRPN 0..0x3FFF, RPN | 0x4000, and one for no selection.
    static constexpr int data_entry_keys = 0x8001;

    enum pin : int { pn_channel, pn_midi_in, pn_midi_out, pn_hidden_output, pn_send_all };

    ug_midi_automator();
    ~ug_midi_automator() override;
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;
    // Makes the data-entry table, empty; with "Send All On Patch Change" the
    // controls are sent a sub-block later.
    void open() override;
    void handle_event(ug_event* e) override;
    void on_midi(uint32_t time, uint32_t message) override;

    bool sends_all_on_program_change() const { return send_all_; }
    int16_t rpn() const { return rpn_; }
    int16_t nrpn() const { return nrpn_; }
    // The stored data entry of a key (0xFFFF: none selected).
    int16_t data_entry(int key) const;

private:
    ug_container* controls_container() const;
    void send_all_soon();
    void send_all();

    midi_output midi_out_;
    midi_output hidden_out_;
    bool send_all_ = false;
    int16_t pairs_[pair_count] = {};
    int16_t rpn_ = -1;
    int16_t nrpn_ = -1;
    std::unique_ptr<int16_t[]> data_entry_;
};

class ug_midi_automator_out : public ug_base, public automation_sender {
public:
    enum pin : int { pn_channel, pn_hidden_input, pn_midi_out, pn_hidden_output };

    ug_midi_automator_out();
    ug_base* create_instance() override;
    void list_interface(InterfaceObjectArray& pins) override;

    // The receiver whose channel and options this sender follows.
    void set_partner(ug_midi_automator* automator) { partner_ = automator; }
    ug_midi_automator* partner() const { return partner_; }

    // number: the NRPN or RPN number with controller 99 or 101.
    void send_controller(uint32_t time, int32_t controller, int32_t number, float value);

    // --- automation_sender --------------------------------------------------
    void send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value) override;
    // Kinds 2 (controller), 3 (RPN) and 4 (NRPN) are sent; other ids (none,
    // a learn pending) send nothing.
    void on_parameter_change(float value, int32_t midi_id, int32_t program_change) override;

private:
    void send_pair(int controller, int value14);
    void send_word(uint32_t word);

    midi_input hidden_in_;
    midi_output midi_out_;
    midi_output hidden_out_;
    int16_t channel_ = -1;
    ug_midi_automator* partner_ = nullptr;
    uint32_t last_sent_ = 0;
};
