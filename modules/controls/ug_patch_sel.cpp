/*
 * Takes a program from the UI side's command or from a MIDI program change, stores it in current_
 * and lets send_program pass it on. Only the MIDI path asks for a refresh, since the UI side
 * already knows what it selected.
 */
#include "modules/controls/ug_patch_sel.h"

#include "engine/QvAudioMaster.h"
#include "engine/pin_list.h"
#include "engine/ug_container.h"

#include <new>

ug_base* ug_patch_sel::create_instance() {
    return new (std::nothrow) ug_patch_sel;
}

void ug_patch_sel::list_interface(InterfaceObjectArray& list) {
    ug_midi_device::list_interface(list);
    pin_list(list).midi_out("MIDI Out", &midi_out_).hint("Transmits MIDI Program change messages");
}

void ug_patch_sel::set_current_program(int program) {
    current_.store(static_cast<uint16_t>(program), std::memory_order_release);
}

void ug_patch_sel::on_command(int32_t command, int32_t argument) {
    if (command != CMD_SELECT_PROGRAM) {
        ug_midi_device::on_command(command, argument);
        return;
    }
    current_.store(static_cast<uint16_t>(argument), std::memory_order_release);
    // Counted after the program is stored, so a reader that sees the new count also sees that
    // program.
    selections_.fetch_add(1, std::memory_order_acq_rel);
    send_program();
}

void ug_patch_sel::on_midi(uint32_t, uint32_t message) {
    if ((message & 0xF0) != 0xC0) return;
    // The status is in the low byte and the program in the next: 0x05C3 is a program change to 5.
    const auto program = static_cast<uint16_t>((message >> 8) & 0xFF);
    if (program == current_.load(std::memory_order_relaxed)) return;
    const QvAudioMaster* e = get_engine();
    if (!e || program >= e->GetProgramCount()) return;
    current_.store(program, std::memory_order_release);
    send_program();
    request_refresh();
}

void ug_patch_sel::send_program() {
    if (!(flags & UGF_OPEN)) return;
    const int channel = channel_filter() < 0 ? 0 : channel_filter() & 0x0F;
    const uint16_t program = current_.load(std::memory_order_relaxed);
    midi_record r;
    r.timestamp = clock;
    // The message holds seven bits of the program, while the voices below get all of it: program
    // 130 on channel 2 goes out as 0x02C2. A negative channel filter sends on channel 0.
    r.message = static_cast<int32_t>(0xC0u | static_cast<uint32_t>(channel) | (program & 0x7Fu) << 8);
    midi_out_.send(r);
    // The voices hold the modules; those of this selector's programs follow
    // (a container without voices of its own leaves its modules to its
    // parent's voices).
    ug_container* voices = get_parent_container();
    ug_container* programs = get_program_container();
    if (voices) voices->SendProgramChange(programs ? programs : voices, program);
}
