/*
 * Sets up an engine running one box between two enum ports: one supplies its controller id, the
 * other records its choices. The constructor describes the box in a document, wires and starts the
 * three, then runs a block, so tests begin after the opening announcements.
 */
#include "ug_control_fixture.h"

#include "engine/connector.h"

int32_t control_document::GetSlotInt(int32_t slot) const {
    if (slot < 0) slot = current.load();
    // A negative slot reads the current one; the mask wraps the index into 0..127, so 130 reads
    // slot 2.
    return slots[slot & 127].load();
}

void enum_port::list_interface(InterfaceObjectArray& pins) {
    pins.emplace_back(&value, pin_value_type::int16, "Value", direction_, DT_ENUM, "0", "", 0, "", nullptr);
}

void enum_port::on_plug_state_change(uint32_t time, connector*, state_type s) {
    states.push_back({time, s, value});
}

void enum_port::send(uint32_t time, int16_t v) {
    // Stored before transmitting, because the announcement carries the value held at that moment.
    value = v;
    get_plug(0)->TransmitState(time, ST_STATIC);
}

ControlRig::ControlRig(const CString& list_text, int16_t controller_id, bool with_programs) {
    engine.SetSubBlockSize(64);
    doc.handle = 4100;
    doc.engine = &engine;
    doc.type = &type; // lists its own pins
    InterfaceObjectArray pins;
    // Taking the plugs from the box's own pin list keeps plug i on pin i.
    box.list_interface(pins);
    for (size_t i = 0; i < pins.size(); ++i) {
        document_plug_info p;
        p.pin_index = static_cast<int>(i);
        p.direction = pins[i].GetDirection();
        p.datatype = pins[i].GetDatatype();
        p.flags = pins[i].GetFlags();
        doc.plugs.push_back(p);
    }
    box.setup_from_document(&doc);
    box.allocate_plug_data();
    box.set_list_text(list_text);
    programs.set_automation_sender(&sender);
    if (with_programs) box.set_program_container(&programs);
    make_plugs(id_source, engine);
    make_plugs(choice, engine);
    id_source.value = controller_id;
    connect_plugs(id_source.get_plug(0), box.get_plug(ug_combobox::pn_controller_id));
    connect_plugs(box.get_plug(ug_combobox::pn_choice), choice.get_plug(0));
    // Sort numbers fall along the wires, so one block can carry an id through to the choice.
    id_source.sort_number = 8;
    box.sort_number = 4;
    choice.sort_number = 0;
    start_modules(engine, {&id_source, &box, &choice});
    engine.RunBlock(64); // the open announcements: the control files itself
}

ControlRig::~ControlRig() {
    // Wires go while all three modules still exist, since members are destroyed after this body.
    for (ug_base* m :
         {static_cast<ug_base*>(&id_source), static_cast<ug_base*>(&box), static_cast<ug_base*>(&choice)})
        for (int i = 0; i < m->plug_count(); ++i) m->get_plug(i)->DeleteConnectors();
}
