// Running a module of the older form, and the event records every module
// is handed.
#include "hosting/ug_plugin.h"

#include "engine/UPlug.h"
#include "engine/connector.h"

#include <algorithm>

void ug_plugin::process(int sample_count) {
    const uint32_t end = clock + static_cast<uint32_t>(sample_count);
    // Every event due in this run first, in time order, then one call.
    while (has_events() && time_before(first_event()->timestamp, end)) {
        ug_event* e = remove_first_event();
        if (e->kind == UET_STAT_CHANGE) {
            apply_value_event(e);
            if (const connector* c = e->pointer_as<const connector>()) refresh_text(*c->destination);
        }
        qvm_event r = event_record(*e);
        delete_event(e);
        dispatch(7, 0, 0, &r);
    }
    if (instance().main_process) instance().main_process(instance().record, block_offset(), sample_count);
    clock = end;
}

void ug_plugin::apply_due_values() {
    for (ug_event* e = first_event(); e && !time_before(clock, e->timestamp); e = next_event(e)) {
        if (e->kind != UET_STAT_CHANGE) continue;
        apply_value_event(e);
        if (const connector* c = e->pointer_as<const connector>()) refresh_text(*c->destination);
    }
}

qvm_event ug_plugin::event_record(const ug_event& e) {
    qvm_event r{};
    r.time = e.timestamp;
    r.kind = e.kind;
    r.parm1 = e.parm1;
    r.parm2 = e.parm2;
    r.pointer = e.pointer;
    if (e.kind == UET_STAT_CHANGE) {
        const connector* c = e.pointer_as<const connector>();
        UPlug* p = c ? c->destination : nullptr;
        const auto s = static_cast<state_type>(std::max<int32_t>(e.parm1, ST_STATIC));
        if (p) p->state = s;
        r.parm1 = s;
        r.pointer = p ? p->GetIndex() : -1;
    } else if (e.kind == UET_MIDI) {
        r.parm2 = midi_input_number(e.pointer_as<const UPlug>());
        r.pointer = 0;
    }
    return r;
}

// The plug's place among the module's MIDI inputs, from 0 in plug order.
int ug_plugin::midi_input_number(const UPlug* plug) const {
    int n = 0;
    for (int i = 0; i < plug_count(); ++i) {
        const UPlug* p = get_plug(i);
        if (p == plug) return n;
        if (p->datatype == DT_MIDI && p->direction == DR_IN) ++n;
    }
    return -1;
}
