#include "control_modules_fixture.h"

void control_bench::setup(ug_control& m) {
    doc.handle = 4200;
    doc.engine = &rig.engine;
    doc.type = &type; // lists its own pins
    InterfaceObjectArray pins;
    m.list_interface(pins);
    for (size_t i = 0; i < pins.size(); ++i) {
        document_plug_info p;
        p.pin_index = static_cast<int>(i);
        p.direction = pins[i].GetDirection();
        p.datatype = pins[i].GetDatatype();
        p.flags = pins[i].GetFlags();
        doc.plugs.push_back(p);
    }
    m.set_engine(&rig.engine);
    m.setup_from_document(&doc);
    m.allocate_plug_data();
}
