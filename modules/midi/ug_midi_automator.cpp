/*
 * Carries controller data both ways between MIDI and a container's controls and patch parameters.
 * The receiver's on_midi tracks which RPN or NRPN is selected, joins 7-bit halves into 14-bit
 * values, then hands the scaled result first to the container and then to its patch manager. The
 * sender works in reverse: a MIDI id or controller number reaches send_controller, which splits
 * the value again and emits one word per half. The sender reads its partner's channel and send-all
 * option, so set_partner decides how it behaves. Data entry is kept per parameter only once open
 * has made the table.
 */
#include "modules/midi/ug_midi_automator.h"

#include "document/dsp_patch_manager.h"
#include "engine/QvAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/midi_controllers.h"
#include "engine/ug_container.h"

#include <algorithm>
#include <new>

namespace {
constexpr const char* channel_list = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr int16_t none_selected = -1;
// The key that results when neither number is selected: -1 | 0x4000 is still -1, and masking with
// 0xFFFF leaves 0xFFFF. It lies outside the table, so users of a key map it to the last slot,
// 0x8000.
constexpr int no_selection_key = 0xFFFF;
constexpr int kind_controller = 2, kind_rpn = 3, kind_nrpn = 4;
constexpr float full_scale = 16256.0f;

// Packs the kind above bit 24 and the number below it, so controller 7 becomes 0x2000007. The
// sender's on_parameter_change unpacks the same layout, so both must change together.
int32_t midi_id(int kind, int number) {
    return kind << 24 | number;
}
} // namespace

// --- the receiver ------------------------------------------------------------

ug_midi_automator::ug_midi_automator() {
    flags |= UGF_SORT_RAISED;
}

ug_midi_automator::~ug_midi_automator() = default;

ug_base* ug_midi_automator::create_instance() {
    // Gives null when the allocation fails, instead of throwing.
    return new (std::nothrow) ug_midi_automator;
}

// Replaces the base's pin list without calling it, so the two inherited pins are declared again
// here. The order must match enum pin.
void ug_midi_automator::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &midi_in_.channel_filter)
        .default_text("-1")
        .list(channel_list)
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel selection");
    pins.midi_in("MIDI In", &midi_in_)
        .default_text("0")
        .hint("Use this to automate the controls from a MIDI sequence");
    pins.midi_out("MIDI Out", &midi_out_).hint("Sends MIDI controller messages when control is changed");
    pins.midi_out("Hidden Output", &hidden_out_)
        .default_text("0")
        .flags(IO_HIDE_PIN)
        .hint("Allows routing setup to position this ug correctly in sortorder");
    pins.bool_param("Send All On Patch Change", &send_all_)
        .default_text("0")
        .hint("Sends all MIDI Controllers when patch changes, usefull when using QV as a front-end for "
              "imbedded VSTs");
}

void ug_midi_automator::open() {
    ug_midi_device::open();
    // The table is allocated on the first open and reused by later ones; clearing it each time
    // keeps values of an earlier run from showing up as the other half of a new one.
    if (!data_entry_) data_entry_.reset(new int16_t[data_entry_keys]);
    std::fill_n(data_entry_.get(), data_entry_keys, int16_t{0});
    rpn_ = nrpn_ = none_selected;
    std::fill(std::begin(pairs_), std::end(pairs_), int16_t{0});
    if (send_all_) send_all_soon();
}

// Gives 0 before the first open and for keys outside the table, so callers need no check of their
// own.
int16_t ug_midi_automator::data_entry(int key) const {
    if (!data_entry_) return 0;
    const int i = key == no_selection_key ? data_entry_keys - 1 : key;
    return i >= 0 && i < data_entry_keys ? data_entry_[static_cast<size_t>(i)] : 0;
}

ug_container* ug_midi_automator::controls_container() const {
    ug_container* c = get_program_container();
    return c ? c : get_parent_container();
}

void ug_midi_automator::handle_event(ug_event* e) {
    // Program changes end here and do not reach the base, whether or not the send-all option is
    // on.
    if (e->kind == UET_PROG_CHANGE) {
        if (send_all_) send_all_soon();
        return;
    }
    ug_midi_device::handle_event(e);
}

void ug_midi_automator::send_all_soon() {
    const QvAudioMaster* e = get_engine();
    // Without an engine the delay is 0 and the call is posted for the present clock.
    post_function_event<&ug_midi_automator::send_all>(clock +
                                                      static_cast<uint32_t>(e ? e->sub_block_size() : 0));
}

void ug_midi_automator::send_all() {
    if (ug_container* c = controls_container()) c->send_all_controller_values(clock);
}

void ug_midi_automator::on_midi(uint32_t time, uint32_t message) {
    // The mask drops the channel nibble, so controller messages of all 16 channels are taken alike
    // from here on.
    if ((message & 0xF0) != 0xB0) return;
    const int d1 = static_cast<int>((message >> 8) & 0x7F);
    const int d2 = static_cast<int>((message >> 16) & 0x7F);
    // Controllers 98 to 101 only select a parameter and return without dispatching a value. Each
    // case deselects the other kind, so at most one of rpn_ and nrpn_ is in force when data entry
    // arrives.
    switch (d1) {
    case 98:
        set_controller_lsb(nrpn_, d2);
        rpn_ = none_selected;
        return;
    case 99:
        set_controller_msb(nrpn_, d2);
        rpn_ = none_selected;
        return;
    case 100:
        set_controller_lsb(rpn_, d2);
        nrpn_ = none_selected;
        return;
    case 101:
        set_controller_msb(rpn_, d2);
        nrpn_ = none_selected;
        return;
    default:
        break;
    }
    int v = 0;
    if (d1 >= 64) {
        // Controllers from 64 up have no LSB partner, so their 7 bits are moved up to the 14-bit
        // scale: 64 becomes 8192, about 0.504 after scaling.
        v = d2 * 128;
    } else {
        // A controller and the one 32 above share a slot: 7 and 39 both use pairs_[7]. It is a
        // reference, so the setters below change the stored pair itself.
        int16_t& pair = pairs_[d1 & 0x1F];
        if ((d1 & 0x1F) == 6 && data_entry_) {
            // Data entry goes to the selected parameter's own value.
            const int key = nrpn_ != none_selected ? nrpn_ : (rpn_ | 0x4000) & 0xFFFF;
            // An NRPN is keyed by its number and an RPN by its number with 0x4000 set, so NRPN 1
            // uses slot 1 and RPN 1 slot 0x4001. The mask with 0x7FFF keeps the index inside the
            // table.
            int16_t& stored = data_entry_[static_cast<size_t>(key == no_selection_key ? data_entry_keys - 1
                                                                                      : key & 0x7FFF)];
            // Loading the selected parameter's value first makes the new half join that
            // parameter's other half, not the one left by the parameter selected before.
            pair = stored;
            if (d1 < 32)
                set_controller_msb(pair, d2);
            else
                set_controller_lsb(pair, d2);
            // Written back so that the value is found again when this parameter is selected later.
            stored = pair;
        } else if (d1 < 32) {
            set_controller_msb(pair, d2);
        } else {
            set_controller_lsb(pair, d2);
        }
        v = pair;
    }
    // With an LSB the pair can exceed full scale: 127 and 127 make 16383, which would give about
    // 1.008 without the limit.
    const float value = static_cast<float>(std::min(v, 16256)) / full_scale;
    if (ug_container* c = controls_container()) c->dispatch_controller(time, d1, rpn_, nrpn_, value);
    int32_t id = midi_id(kind_controller, d1);
    // With a parameter selected, controller 6 is reported under that parameter's id: RPN 5 gives
    // 0x3000005. With none selected it stays plain controller 6, 0x2000006.
    if (d1 == 6) {
        if (rpn_ != none_selected)
            id = midi_id(kind_rpn, rpn_);
        else if (nrpn_ != none_selected)
            id = midi_id(kind_nrpn, nrpn_);
    }
    if (dsp_patch_manager* m = forward_to_container()) m->OnMidiController(time, id, value);
}

// --- the sender ---------------------------------------------------------------

ug_midi_automator_out::ug_midi_automator_out() {
    // Sending happens inside the calls made to this object, not in a process function, so it
    // starts asleep.
    set_process(&ug_base::process_sleep);
}

ug_base* ug_midi_automator_out::create_instance() {
    return new (std::nothrow) ug_midi_automator_out;
}

void ug_midi_automator_out::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.enum_in("Channel", &channel_)
        .default_text("0")
        .list(channel_list)
        .flags(IO_AUDIO_INPUT | IO_SETTING)
        .hint("MIDI Channel selection");
    pins.midi_in("Hidden Input", &hidden_in_).default_text("0");
    pins.midi_out("MIDI Out", &midi_out_);
    pins.midi_out("Hidden Output", &hidden_out_).default_text("0").flags(IO_HIDE_PIN);
}

// Takes a plain controller number, unlike on_parameter_change, which takes a packed MIDI id.
void ug_midi_automator_out::send_automation(uint32_t time, int32_t controller_id, int32_t nrpn, float value) {
    send_controller(time, controller_id, nrpn, value);
}

void ug_midi_automator_out::on_parameter_change(float value, int32_t id, int32_t program_change) {
    // Changes caused by a program change go out only when the partner has its send-all option on;
    // with no partner they are dropped.
    if (program_change && !(partner_ && partner_->sends_all_on_program_change())) return;
    int controller = 0, number = 0;
    // Unpacks what midi_id packed: 0x3000005 gives kind 3, so controller 101 with number 5. A
    // negative id yields a negative kind and falls to the default.
    switch (id >> 24) {
    case kind_controller:
        controller = id & 0xFF;
        break;
    case kind_rpn:
        controller = 101;
        number = id & 0x3FFF;
        break;
    case kind_nrpn:
        controller = 99;
        number = id & 0x3FFF;
        break;
    default:
        return; // no mapping, a learn pending, or a kind that names no controller
    }
    reactivate();
    send_controller(clock, controller, number, value);
}

void ug_midi_automator_out::send_controller(uint32_t time, int32_t controller, int32_t number, float value) {
    const UPlug* out = midi_out_.plug;
    if (controller < 0 || !out || !out->IsConnected() || !(flags & UGF_OPEN)) return;
    reactivate();
    // Equal times pass, so several controllers can go out at the same moment; only an earlier time
    // is refused.
    if (time_before(time, last_sent_) || time_before(time, clock)) return;
    // Must be set before the first send_pair, because send_word stamps its records with it.
    last_sent_ = time;
    if (controller == 99 || controller == 101) {
        // The parameter number has to go out before its value, since a receiver applies data entry
        // to whatever is selected at that point.
        send_pair(controller, number & 0x3FFF);
        controller = 6;
    }
    const float scaled = value * full_scale + 0.5f;
    // Rounds to the nearest step: 0.5 becomes 8128, sent as MSB 63 and LSB 64. The negated
    // comparison also turns NaN into 0, and the upper limit keeps the value within 14 bits.
    send_pair(controller, !(scaled > 0.0f) ? 0 : scaled >= 16383.0f ? 16383 : static_cast<int>(scaled));
    if (midi_out_.plug) midi_out_.plug->TransmitState(clock, ST_STATIC);
}

void ug_midi_automator_out::send_pair(int controller, int value14) {
    const int16_t channel = partner_ ? partner_->channel_filter() : int16_t{-1};
    // The partner's "all channels" setting, -1, cannot be put in a status byte, so it is sent on
    // the first channel, nibble 0.
    const uint32_t status = 0xB0u | (channel < 0 ? 0u : static_cast<uint32_t>(channel) & 0x0F);
    const auto c = static_cast<uint32_t>(controller) & 0x7F;
    send_word(status | c << 8 | static_cast<uint32_t>((value14 >> 7) & 0x7F) << 16);
    // Finds the controller for the low 7 bits: 98 for 99, 100 for 101, and 39 for 7. Other
    // controllers from 32 up stay at -1 and send the upper 7 bits alone.
    int second = -1;
    if (controller == 99 || controller == 101)
        second = controller - 1;
    else if (controller < 32)
        second = controller + 32;
    if (second >= 0)
        send_word(status | static_cast<uint32_t>(second) << 8 | static_cast<uint32_t>(value14 & 0x7F) << 16);
}

void ug_midi_automator_out::send_word(uint32_t word) {
    midi_record r;
    r.timestamp = last_sent_;
    r.message = static_cast<int32_t>(word);
    midi_out_.send(r);
}
