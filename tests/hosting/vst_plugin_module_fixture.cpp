/*
 * Puts an engine module together in code around a loaded test plug-in. The rig's load copies a
 * library into its folder and opens it through the wrapper; build then describes the plugs in the
 * document double, creates the module from that, and points document and host at it, so that
 * automation updates and the plug-in's MIDI reach the same object. The small source and sink
 * modules give a test its signals and records.
 */
#include "tests/hosting/vst_plugin_module_fixture.h"

#include "engine/ModuleRegistry.h"

#include <stdexcept>

parameter_vst& vst_plugin_document::add_parameter(int controller, int nrpn) {
    // The index is the count so far, and values grows along with it, so GetParameter and
    // SetParameter stay in range: the third call gives index 2.
    parameters.push_back(std::make_unique<parameter_vst>(this, static_cast<int>(parameters.size())));
    values.push_back(0.0f);
    parameter_vst& p = *parameters.back();
    p.SetNrpn(nrpn);
    // No module yet: nothing to tell.
    ug_vst_plugin* was = module;
    // UpdateMidiAutomation rebuilds the map only while module is set, so a null here keeps the
    // controller change from reaching the module.
    module = nullptr;
    p.SetMidiControllerId(controller);
    module = was;
    return p;
}

void midi_feeder::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_out("MIDI Out", &out);
}

void midi_catcher::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.midi_in("MIDI In", &in);
}

void bool_source::list_interface(InterfaceObjectArray& list) {
    pin_list pins(list);
    pins.bool_out("Value", &value);
}

void bool_source::set(uint32_t time, bool v) {
    // Stored before it is announced, so whoever reacts to the state change reads the new value.
    value = v;
    get_plug(0)->TransmitState(time, ST_STATIC);
}

vst_module_rig::vst_module_rig(int sub_block_size) : rig(sub_block_size) {
    wrapper.SetModuleFolder(folder.path.c_str());
}

int vst_module_rig::load(const std::string& library) {
    const std::string path = folder.add(library);
    return wrapper.LoadPlugin(path.c_str(), nullptr);
}

namespace {

document_plug_info vst_doc_plug(int pin, int32_t direction, int32_t datatype, int32_t flags = 0) {
    document_plug_info p;
    p.pin_index = pin;
    p.direction = direction;
    p.datatype = datatype;
    p.flags = flags;
    return p;
}

} // namespace

ug_vst_plugin& vst_module_rig::build(const vst_module_options& o) {
    // Kept because output_plug counts from options.inputs.
    options = o;
    Module_Info* type = ModuleRegistry::Instance().LookupModule("VST Plugin");
    if (!type) throw std::logic_error("vst_module_rig: \"VST Plugin\" is not registered");
    doc.engine = &rig.engine;
    doc.type = type;
    doc.plugs = {vst_doc_plug(ug_vst_plugin::pn_midi_in, DR_IN, DT_MIDI),
                 vst_doc_plug(ug_vst_plugin::pn_channel, DR_IN, DT_ENUM, 3),
                 vst_doc_plug(ug_vst_plugin::pn_midi_out, DR_OUT, DT_MIDI)};
    for (int i = 0; i < o.inputs; ++i) doc.plugs.push_back(vst_doc_plug(ug_vst_plugin::pn_signal_in, DR_IN, DT_AUDIO, 0x41));
    for (int i = 0; i < o.outputs; ++i) doc.plugs.push_back(vst_doc_plug(ug_vst_plugin::pn_signal_out, DR_OUT, DT_AUDIO, 0x40));
    // fix_plug counts back from the last plug, so these three stay at the end and in this order.
    // The defaults give 3 + 2 + 2 + 3 = 10 plugs, with automation at index 9.
    for (int pin : {ug_vst_plugin::pn_process_replacing_fix, ug_vst_plugin::pn_data_alignment_fix,
                    ug_vst_plugin::pn_midi_automation})
        doc.plugs.push_back(vst_doc_plug(pin, DR_PARAMETER, DT_BOOL));
    auto* m = new ug_vst_plugin;
    m->setup_from_document(&doc);
    m->set_wrapper(&wrapper);
    // Must be set before the fix_plug calls below, which read the module's plug count.
    module = &rig.adopt(m);
    doc.module = module;
    host.module = module;
    rig.set_value_text(*module, ug_vst_plugin::pn_channel, CString::Formatted("%d", o.channel));
    rig.set_value_text(*module, fix_plug(ug_vst_plugin::pn_process_replacing_fix), o.replacing_fix ? "1" : "0");
    rig.set_value_text(*module, fix_plug(ug_vst_plugin::pn_data_alignment_fix), o.alignment_fix ? "1" : "0");
    rig.set_value_text(*module, fix_plug(ug_vst_plugin::pn_midi_automation), o.automation ? "1" : "0");
    return *module;
}

std::vector<int> vst_module_rig::calls() {
    std::vector<int> frames;
    const auto n = query(nested_query::calls);
    for (VstIntPtr i = 0; i < n; ++i) frames.push_back(static_cast<int>(query(nested_query::call, i)));
    return frames;
}
