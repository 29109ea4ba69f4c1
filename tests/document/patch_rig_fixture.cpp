/*
 * Runs a small engine with a source module wired to a sink module, so that tests can watch what
 * messages to the DSP patch manager do to real plugs. twin_rig builds the pair, lets the start-up
 * values pass and only then installs the manager. send and init write messages into the engine's
 * UI queue, and the sink logs the plug changes it is told of. In the other direction, pump_to_ui
 * reads a ring and hands its messages to their UI targets.
 */
#include "tests/document/patch_rig_fixture.h"

#include "document/CPatchManager.h"
#include "document/dsp_patch_manager.h"
#include "engine/connector.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/ui_msg_target.h"

#include <cstring>

namespace patch_test {

namespace {
constexpr int32_t patch_flags = IO_UI_FEATURE | IO_PATCH_STORE;
}

void param_sink::list_interface(InterfaceObjectArray& pins) {
    // Indexes 0, 1 and 2 are F, E and B in both modules, which the pairwise wiring in twin_rig
    // relies on.
    pins.emplace_back(&f, pin_value_type::float32, "F", DR_IN, DT_FLOAT, "0", "", patch_flags, "", nullptr);
    pins.emplace_back(&e, pin_value_type::int16, "E", DR_IN, DT_ENUM, "0", "A,B,C", patch_flags, "", nullptr);
    pins.emplace_back(&b, pin_value_type::boolean, "B", DR_IN, DT_BOOL, "0", "", patch_flags, "", nullptr);
}

void param_sink::on_plug_state_change(uint32_t time, connector* c, state_type) {
    // All three values are stored with each change, whichever plug caused it.
    values.push_back({time, c->destination->GetIndex(), f, e, b});
}

void param_source::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(&f, pin_value_type::float32, "F", DR_OUT, DT_FLOAT, "0", "", 0, "", nullptr);
    pins.emplace_back(&e, pin_value_type::int16, "E", DR_OUT, DT_ENUM, "0", "", 0, "", nullptr);
    pins.emplace_back(&b, pin_value_type::boolean, "B", DR_OUT, DT_BOOL, "0", "", 0, "", nullptr);
}

void program_box::SetCurrentPatch(int program) {
    // Logged first, so a selection is also seen when no manager is set.
    selected.push_back(program);
    if (manager) manager->SetCurrentProgram(program);
}

CString program_box::GetPatchName(int program) {
    return manager ? manager->GetProgramName(program) : CString();
}

std::vector<uint8_t> take_bytes(lock_free_fifo& ring) {
    std::vector<uint8_t> b(static_cast<size_t>(ring.readable()));
    if (!b.empty()) ring.read(static_cast<int>(b.size()), b.data());
    return b;
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_float(std::vector<uint8_t>& b, float v) {
    uint32_t w = 0;
    // The bit pattern is copied, the number is not converted: 0.25f is 0x3E800000 and gives 00 00
    // 80 3E.
    std::memcpy(&w, &v, 4);
    put32(b, w);
}

std::vector<int32_t> pump_to_ui(lock_free_fifo& ring) {
    std::vector<int32_t> ids;
    my_msg_que_input_stream s(ring);
    while (ring.has_unread() && !s.failed()) {
        const auto handle = static_cast<qv::msg_handle>(s.read_int());
        const int32_t id = s.read_int();
        ids.push_back(id);
        ui_msg_target* t = ui_msg_target_from_handle(handle);
        if (!t) break; // the framing is lost with an unknown target
        // The target must read its whole payload, since the next handle is expected right behind
        // it.
        t->on_message(id, s);
    }
    return ids;
}

twin_rig::twin_rig() {
    engine.SetSubBlockSize(64);
    programs.set_engine(&engine);
    programs.set_automation_sender(&sender);
    make_plugs(sink, engine);
    make_plugs(source, engine);
    for (int i = 0; i < 3; ++i) connect_plugs(source.get_plug(i), sink.get_plug(i));
    engine.RegisterMsgTarget(&sink, sink_handle);
    source.sort_number = 4;
    sink.sort_number = 0;
    start_modules(engine, {&source, &sink});
    run();
    // Start-up changes are dropped, so tests see only what happens after the rig is built.
    sink.values.clear();
    manager = new dsp_patch_manager(manager_handle, &programs);
    programs.set_patch_manager(manager);
}

twin_rig::~twin_rig() {
    // nullptr gives the template no type to deduce, so it is named. The manager is taken out while
    // the sink is still connected and registered.
    programs.set_patch_manager<dsp_patch_manager>(nullptr);
    for (int i = 0; i < 3; ++i) sink.get_plug(i)->DeleteConnectors();
    engine.UnregisterMsgTarget(&sink);
}

dsp_patch_parameter_base* twin_rig::init(int dsp_type, qv::msg_handle handle, int position, int32_t midi_id,
                                         const std::vector<uint8_t>& value_bytes,
                                         const std::vector<uint8_t>& meta_bytes) {
    std::vector<uint8_t> p;
    put32(p, static_cast<uint32_t>(dsp_type));
    put32(p, handle);
    // A negative position means no plug, and the module handle is then 0.
    put32(p, position >= 0 ? sink_handle : 0);
    put32(p, static_cast<uint32_t>(position));
    put32(p, static_cast<uint32_t>(midi_id));
    p.insert(p.end(), value_bytes.begin(), value_bytes.end());
    p.insert(p.end(), meta_bytes.begin(), meta_bytes.end());
    const size_t before = manager->GetParameters().size();
    send(manager_handle, fourcc("init"), p);
    // This relies on the message having been handled when send returns; if it made no parameter,
    // the result is null.
    return manager->GetParameters().size() > before ? manager->GetParameters().back().get() : nullptr;
}

void twin_rig::send(qv::msg_handle to, int32_t id, const std::vector<uint8_t>& payload) {
    my_msg_que_output_stream s(engine.GetUiQueue(), to, id);
    if (!payload.empty()) s.write(payload.data(), static_cast<int>(payload.size()));
    s.send();
}

} // namespace patch_test
