/*
 * Joins plugs with connector objects that sit in the lists of both end plugs. connect_plugs first
 * resolves aliases; a free or multi-wire input then gets one new connector, and the source's
 * value, block or MIDI link is set up at once. An occupied single input gets an adder instead, and
 * connect_plugs calls itself three times to wire the adder in.
 */
#include "engine/connector.h"

#include "engine/BaseInputArray.h"
#include "engine/InterfaceObject.h"
#include "engine/UPlug.h"
#include "engine/midi_io.h"
#include "engine/plug_owner.h"

#include <cstring>
#include <stdexcept>

connector::connector(UPlug* s, UPlug* d) : source(s), destination(d) {
    source->connectors.push_back(this);
    destination->connectors.push_back(this);
}

void connector::Disconnect() {
    source->RemoveConnector(this);
    destination->RemoveConnector(this);
}

namespace {

void set_midi_plug(UPlug* p) {
    if (p->direction == DR_IN)
        static_cast<midi_input*>(p->data)->plug = p;
    else
        static_cast<midi_output*>(p->data)->plug = p;
}

// Copies the source's value into the destination's variable. Plugs of
// different datatypes never join in a valid graph; their variables differ
// in size, so nothing is copied between them.
void hand_over(UPlug* src, UPlug* dst) {
    // The caller has already checked that both data pointers are set; the cases below use them
    // unchecked.
    if (src->datatype != dst->datatype) return;
    switch (src->datatype) {
    case DT_ENUM:
        std::memcpy(dst->data, src->data, 2);
        break;
    case DT_BOOL:
        *static_cast<bool*>(dst->data) = *static_cast<bool*>(src->data);
        break;
    case DT_FLOAT:
    case DT_INT:
        std::memcpy(dst->data, src->data, 4);
        break;
    case DT_DOUBLE:
        std::memcpy(dst->data, src->data, 8);
        break;
    case DT_TEXT:
        *static_cast<CString*>(dst->data) = *static_cast<CString*>(src->data);
        break;
    case DT_MIDI:
        // No value moves for MIDI: each end's MIDI object is pointed at its own plug, and the
        // plug's direction picks the type to cast to.
        set_midi_plug(dst);
        set_midi_plug(src);
        break;
    case DT_AUDIO:
        // Unlike the other cases, this sets the plug's own storage and not the variable behind
        // data.
        dst->storage.block = src->GetSampleBlock();
        break;
    default:
        break;
    }
}

} // namespace

connector* connect_plugs(UPlug* source, UPlug* destination) {
    while (destination->alias) destination = destination->alias;
    while (source->alias) source = source->alias;

    const bool multi = destination->flags & PF_MULTI_INPUT;
    if (!destination->IsConnected() || multi) {
        auto* c = new connector(source, destination);
        // A non-MIDI multi-wire input keeps a BaseInputArray behind data, so the source is added
        // to that array and no value is copied over it.
        if (multi && destination->datatype != DT_MIDI) {
            if (destination->data) static_cast<BaseInputArray*>(destination->data)->add_input(source);
        } else if (source->data && destination->data) {
            hand_over(source, destination);
        }
        // Opening the receiver then announces the value.
        if (destination->datatype != DT_MIDI && destination->direction != DR_PARAMETER &&
            source->state < ST_STATIC)
            source->state = ST_STATIC;
        return c;
    }

    // A second wire into a single input: an adder takes the input's place.
    if (destination->datatype != DT_AUDIO && destination->datatype != DT_MIDI)
        throw std::invalid_argument("connect_plugs: a second wire into a single input");
    plug_container* box = destination->owner ? destination->owner->get_plug_container() : nullptr;
    plug_owner* adder = box ? box->create_adder(source->datatype) : nullptr;
    // Thrown before the existing wire is touched, so the destination keeps its first connection.
    // Plug 0 serves as the adder's output and plug 1 as its input.
    if (!adder || adder->plug_count() < 2) throw std::logic_error("connect_plugs: no fan-in adder");
    connector* first = destination->connectors.front();
    UPlug* old_source = first->source;
    // While this wire stood, the destination would still count as connected, and the last join
    // below would ask for yet another adder.
    first->Disconnect();
    delete first;
    UPlug* adder_in = adder->get_plug(1);
    // Both wires end at the same plug, which therefore needs PF_MULTI_INPUT.
    connect_plugs(source, adder_in);
    connect_plugs(old_source, adder_in);
    connector* result = connect_plugs(adder->get_plug(0), destination);
    // Set last, because the join above would otherwise follow it back to the adder's own input. A
    // third wire to the destination now goes straight to the adder.
    destination->alias = adder_in;
    return result;
}
