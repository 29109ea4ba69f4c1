/*
 * Pairs each added input plug with a parameter twin by position, so that a state arriving at the
 * input can be passed to the right twin.
 */
#include "modules/controls/ug_patch_param_watcher.h"

#include "engine/connector.h"
#include "engine/pin_list.h"

#include <memory>
#include <new>

ug_patch_param_watcher::ug_patch_param_watcher() {
    flags |= UGF_PARAM_WATCHER | UGF_NEVER_SLEEPS;
    set_process(&ug_base::process_sleep);
}

ug_base* ug_patch_param_watcher::create_instance() {
    return new (std::nothrow) ug_patch_param_watcher;
}

void ug_patch_param_watcher::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &midi_in_).default_text("0").flags(IO_HIDE_PIN);
    pins.midi_out("MIDI Out", &midi_out_).flags(IO_HIDE_PIN);
}

void ug_patch_param_watcher::watch_parameter(dsp_patch_parameter_base* twin) {
    UPlug* source = twin ? twin->GetPlug() : nullptr;
    if (!source) return;
    auto input = std::make_unique<UPlug>(this, DR_IN, source->datatype);
    input->AllocateData();
    // Room is made before the plug is handed over, so push_back cannot fail and leave a plug
    // without its twin. Connecting comes last, when twin_of can already find the entry.
    twins_.reserve(twins_.size() + 1);
    UPlug* in = input.release();
    add_plug(in);
    twins_.push_back(twin);
    connect_plugs(source, in);
}

dsp_patch_parameter_base* ug_patch_param_watcher::twin_of(int plug_index) const {
    // Plug 2 is the first watched input and gives 0; the MIDI plugs give negative numbers and so
    // no twin.
    const int k = plug_index - (pn_midi_out + 1);
    return k >= 0 && k < static_cast<int>(twins_.size()) ? twins_[static_cast<size_t>(k)] : nullptr;
}

void ug_patch_param_watcher::on_plug_state_change(uint32_t, connector* c, state_type) {
    const UPlug* d = c ? c->destination : nullptr;
    if (!d || d->owner != this) return;
    if (dsp_patch_parameter_base* twin = twin_of(d->GetIndex())) twin->SendValueToUi(d);
}
