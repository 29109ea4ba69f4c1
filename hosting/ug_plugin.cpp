/*
 * Passes the engine's life-cycle calls on to an external module as numbered opcodes. In open the
 * text records and the vendor text are ready before the first opcode goes out, and in close the
 * records go before the last one. clone has the type entry make a fresh instance, lets it take
 * over what it needs from this object and only then links it.
 */
#include "hosting/ug_plugin.h"

#include "engine/QvAudioMaster.h"
#include "engine/engine_application.h"
#include "hosting/Module_Info_Plugin.h"
#include "hosting/sdk_message.h"

ug_plugin::~ug_plugin() {
    release_text_records();
}

void ug_plugin::reactivate() {
    // Read before the base call, which may change it; the module gets opcode 8 only if it had been
    // waiting.
    const bool was_waiting = waiting;
    ug_base::reactivate();
    if (was_waiting) dispatch(8, 0);
}

void ug_plugin::wake() {
    const bool was_asleep = flags & UGF_SLEEP;
    ug_base::wake();
    // A module that still waits for an event is not running yet.
    if (was_asleep && !waiting) dispatch(8, 1);
}

void ug_plugin::run(int sample_count) {
    // engine_request answers time info and outer-host calls only while this is set.
    in_run_ = true;
    process(sample_count);
    in_run_ = false;
}

ug_base* ug_plugin::clone(clone_lookup& lookup) {
    if (!type_) return ug_base::clone(lookup);
    external_engine_object* made = type_->CreateDspInstance();
    auto* c = made ? dynamic_cast<ug_plugin*>(made->engine_module()) : nullptr;
    if (!c) {
        // An object that yields no ug_plugin cannot be linked as a clone, so it is deleted here
        // and the caller gets null.
        delete made;
        return nullptr;
    }
    take_over(*c);
    c->init_clone(this);
    return c;
}

void ug_plugin::open() {
    ug_base::open();
    // The texts the wires brought.
    ensure_text_records();
    QvAudioMaster* e = get_engine();
    // Stored before the first dispatch, so a module that asks with opcode 11 from inside its open
    // calls already gets the text.
    if (engine_application* app = e ? e->GetApplication() : nullptr) vendor_ = app->GetBrandedVendor();
    if (!instance().dispatcher) return;
    dispatch(2, 0, 0, nullptr, e ? static_cast<float>(e->GetSampleRate()) : 0.0f);
    dispatch(3, 0, e ? e->sub_block_size() : 0);
    dispatch(0, 0, 1);
}

void ug_plugin::close() {
    release_text_records();
    if (instance().record) dispatch(1);
    ug_base::close();
}

void ug_plugin::on_ui_message(int32_t id, my_input_stream& stream) {
    ug_base::on_ui_message(id, stream);
    if (id != sdk_message_id) return;
    sdk_payload p;
    // The count travels as the index and the module's word as the value. The bytes lie on this
    // stack frame, so they last only for the call.
    if (read_sdk_payload(stream, p)) dispatch(12, p.count, p.value, p.bytes);
}

void ug_plugin::count_stream_plugs() {
    ug_base::count_stream_plugs();
    for (int i = 0; i < plug_count(); ++i) get_plug(i)->AllocateData();
    ensure_text_records();
}

bool ug_plugin::is_idle() const {
    return instance().dispatcher && dispatch(10) == 1;
}

UPlug* ug_plugin::plug_at(intptr_t index) const {
    return index >= 0 && index < plug_count() ? get_plug(static_cast<int>(index)) : nullptr;
}

// Samples from the sub-block's start to now: a start at 960 and a now of 976 give 16.
int ug_plugin::block_offset() const {
    const QvAudioMaster* e = get_engine();
    return e ? static_cast<int>(e->now() - e->sub_block_start()) : 0;
}
