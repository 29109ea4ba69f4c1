/*
 * Lists the module's pins afresh and sets each default on the plug of the same index, passing over
 * outputs, MIDI plugs and connected inputs.
 */
#include "tests/modules/pin_defaults_fixture.h"

#include <stdexcept>

void give_pin_defaults(ug_base& m) {
    InterfaceObjectArray pins;
    m.list_interface(pins);
    // Pins and plugs are matched by index alone, so their counts must agree.
    if (static_cast<int>(pins.size()) != m.plug_count())
        throw std::logic_error("give_pin_defaults: the plugs do not follow the pins");
    for (int i = 0; i < m.plug_count(); ++i) {
        UPlug* p = m.get_plug(i);
        if (p->direction == DR_OUT || p->datatype == DT_MIDI || p->IsConnected()) continue;
        p->SetValueText(pins[static_cast<size_t>(i)].GetDefault());
    }
}
