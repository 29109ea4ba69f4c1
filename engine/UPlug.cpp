/*
 * Implements the connection point through which modules pass samples, values and state changes to
 * each other. A plug is built from a pin description, by direction and type, or as a clone.
 * AllocateData then gives it storage where it has none, and connectors link it to others. State
 * changes travel from a source plug to the owners of its destinations, while value text travels
 * the other way, from an input back to the plug that feeds it. The data pointer means different
 * things by type and direction, so allocation, access and destruction must agree on it.
 */
#include "engine/UPlug.h"

#include "engine/BaseInputArray.h"
#include "engine/InterfaceObject.h"
#include "engine/USampBlock.h"
#include "engine/connector.h"
#include "engine/dsp_engine.h"
#include "engine/midi_io.h"
#include "engine/plug_owner.h"
#include "framework/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace {

// The voice-marking bit is inverted: a pin with no flags set still yields PF_VOICE_MARKING.
// PF_OWNS_DATA is not set here, so a variable supplied by the pin is not deleted by the plug.
uint32_t flags_from_pin(int32_t pin_flags) {
    uint32_t f = 0;
    if (!(pin_flags & IO_NO_VOICE_MARKING)) f |= PF_VOICE_MARKING;
    if (pin_flags & IO_MULTI_INPUT) f |= PF_MULTI_INPUT;
    if (pin_flags & (IO_PATCH_STORE | IO_PATCH_PARAM_INPUT)) f |= PF_PARAMETER;
    return f;
}

// NaN and infinities skip the clamp and convert as they are; 1e300 becomes FLT_MAX.
float to_float(double d) {
    // An out-of-range double has no float value; clamp before converting.
    if (std::isfinite(d)) d = std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
    return static_cast<float>(d);
}

// Saturates instead of wrapping: 40000 gives 32767.
int16_t to_int16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

} // namespace

UPlug::UPlug(const InterfaceObject& pin, plug_owner* o)
    : owner(o), data(pin.GetVariable()), buffer_pointer(pin.GetBufferPointer()),
      direction(pin.GetDirection()), datatype(pin.GetDatatype()), flags(flags_from_pin(pin.GetFlags())) {}

UPlug::UPlug(plug_owner* o, int32_t dir, int32_t type) : owner(o), direction(dir), datatype(type) {}

UPlug::UPlug(const UPlug& original, plug_owner* o)
    : owner(o), direction(original.direction), datatype(original.datatype),
      // The clone has no storage yet; it allocates its own.
      flags(original.flags & ~static_cast<uint32_t>(PF_OWNS_DATA)) {}

UPlug::~UPlug() {
    // Connectors go first because RemoveConnector still reads data for a multi-input.
    DeleteConnectors();
    if (!(flags & PF_OWNS_DATA)) return;
    // The cases mirror the allocations in AllocateData. Enum, bool, float and int values live
    // inside the plug and do not set PF_OWNS_DATA.
    switch (datatype) {
    case DT_AUDIO:
        delete static_cast<USampBlock*>(data);
        break;
    case DT_TEXT:
        delete static_cast<CString*>(data);
        break;
    case DT_MIDI:
        // The cast must name the class that was allocated for this direction, since data carries
        // no type of its own.
        if (direction == DR_IN)
            delete static_cast<midi_input*>(data);
        else
            delete static_cast<midi_output*>(data);
        break;
    case DT_DOUBLE:
        delete static_cast<double*>(data);
        break;
    default:
        break;
    }
}

void UPlug::AllocateData() {
    // Makes a repeated call harmless: owned storage is kept.
    if (flags & PF_OWNS_DATA) return;
    // A multi-input's data is its module's input array, never own storage.
    if ((flags & PF_MULTI_INPUT) && datatype != DT_MIDI) return;
    if (datatype == DT_AUDIO) {
        if (direction == DR_OUT) {
            if (data) return; // the engine's block for unwired outputs
            if (!owner || !owner->engine)
                throw std::logic_error("UPlug::AllocateData: audio output without engine");
            data = new USampBlock(owner->engine->sub_block_size());
            flags |= PF_OWNS_DATA;
        } else {
            // An audio input holds no samples. Its data is the address of a block pointer, so
            // readers go through one more indirection than for an output.
            data = &storage.block;
        }
        return;
    }
    if (data) return;
    switch (datatype) {
    case DT_TEXT:
        data = new CString();
        flags |= PF_OWNS_DATA;
        break;
    case DT_MIDI:
        if (direction == DR_IN)
            data = new midi_input();
        else
            data = new midi_output();
        flags |= PF_OWNS_DATA;
        break;
    case DT_ENUM:
        data = &storage.enum_value;
        break;
    case DT_BOOL:
        data = &storage.bool_value;
        break;
    case DT_FLOAT:
        data = &storage.float_value;
        break;
    case DT_INT:
        data = &storage.word;
        break;
    case DT_DOUBLE:
        data = new double(0.0);
        flags |= PF_OWNS_DATA;
        break;
    default:
        break;
    }
}

// Repeats of the current state are dropped, except ST_STATIC, which is filtered by time. On an
// audio plug, a second ST_STATIC at time 100 is dropped, but one that follows an ST_RUN at 100 is
// sent.
void UPlug::TransmitState(uint32_t time, state_type s) {
    if (s == state && s != ST_STATIC) return;
    // One ST_STATIC per time on an audio plug.
    if (datatype == DT_AUDIO && s == ST_STATIC && time == last_static_time && state != ST_RUN) return;
    state = s;
    for (connector* c : connectors) c->destination->owner->post_state_event(time, c, s);
    if (s == ST_STATIC) {
        last_static_time = time;
        // Resting in ST_STOP lets a later ST_STATIC through, while an ST_STOP straight after it
        // counts as a repeat and is not sent.
        state = ST_STOP; // a one-off announcement
    } else {
        last_static_time = 0;
    }
}

USampBlock* UPlug::GetSampleBlock() const {
    if (direction == DR_OUT) return datatype == DT_AUDIO ? static_cast<USampBlock*>(data) : nullptr;
    if (flags & PF_MULTI_INPUT) return nullptr;
    if (datatype != DT_AUDIO || !data) return nullptr;
    // Undoes the indirection set up for audio inputs; the result is null while no block has been
    // assigned.
    return *static_cast<USampBlock* const*>(data);
}

float* UPlug::GetSamplePtr() const {
    USampBlock* b = GetSampleBlock();
    return b ? b->GetBuffer() : nullptr;
}

float UPlug::GetSampleValue() const {
    const float* p = GetSamplePtr();
    // Reads the sample at the owner's current position in the block, or 0 without a block or
    // owner.
    return p && owner ? p[owner->block_position()] : 0.0f;
}

// Only the first connector decides for an input; an output needs just one connector.
bool UPlug::HasActiveSource() const {
    if (connectors.empty()) return false;
    if (direction != DR_IN) return true;
    const UPlug* src = connectors.front()->source;
    return !(src->owner && (src->owner->flags & 0x01));
}

int UPlug::GetIndex() const {
    if (!owner) return -1;
    const int n = owner->plug_count();
    // The hint is checked against the owner's list before use, so a stale one costs a linear
    // search and not a wrong answer.
    if (index_hint >= 0 && index_hint < n && owner->get_plug(index_hint) == this) return index_hint;
    for (int i = 0; i < n; ++i)
        if (owner->get_plug(i) == this) return i;
    return -1;
}

void UPlug::ParseValue(const CString& text) {
    switch (datatype) {
    case DT_AUDIO:
        // Audio text is scaled by 0.1, so "5" fills the block with 0.5.
        if (USampBlock* b = GetSampleBlock()) b->Fill(to_float(qv::parse_double(text.c_str()) * 0.1));
        return;
    case DT_MIDI:
        return;
    default:
        break;
    }
    if (!data) return;
    switch (datatype) {
    case DT_ENUM:
        *static_cast<int16_t*>(data) = to_int16(qv::parse_long32(text.c_str()));
        break;
    case DT_INT:
        *static_cast<int32_t*>(data) = qv::parse_long32(text.c_str());
        break;
    case DT_BOOL:
        *static_cast<bool*>(data) = qv::parse_long32(text.c_str()) != 0;
        break;
    case DT_TEXT:
        *static_cast<CString*>(data) = text;
        break;
    case DT_DOUBLE:
        *static_cast<double*>(data) = qv::parse_double(text.c_str());
        break;
    case DT_FLOAT:
        *static_cast<float*>(data) = to_float(qv::parse_double(text.c_str()));
        break;
    default:
        break;
    }
}

// The value is stored where the signal originates: in this plug for an audio output, else in the
// linked alias, the first connected source or a new hidden source. Text for other outputs and for
// MIDI is ignored.
void UPlug::SetValueText(const CString& text) {
    if (datatype == DT_MIDI) return;
    if (direction == DR_OUT) {
        if (datatype != DT_AUDIO) return;
        ParseValue(text);
        flags |= PF_VALUE_PENDING;
        owner->queue_command(1, 0);
        return;
    }
    if (linked_plug && linked_plug->alias) {
        linked_plug->alias->SetValueText(text);
        return;
    }
    if (!connectors.empty()) {
        UPlug* src = connectors.front()->source;
        // This changes the source itself, so other inputs wired to it get the new value too.
        src->ParseValue(text);
        src->flags |= PF_VALUE_PENDING;
        src->owner->queue_command(1, 0);
        return;
    }
    // An unwired input gets a hidden source holding the value.
    plug_container* box = owner ? owner->get_plug_container() : nullptr;
    plug_owner* m =
        box ? ((flags & PF_PARAMETER) ? box->get_setter_module() : box->get_io_module()) : nullptr;
    if (!m) throw std::logic_error("UPlug::SetValueText: unwired input outside a container");
    UPlug* hidden = new UPlug(m, DR_OUT, datatype);
    try {
        hidden->AllocateData();
    } catch (...) {
        // Until add_plug no module knows the hidden plug, so it must be freed here.
        delete hidden;
        throw;
    }
    m->add_plug(hidden);
    // Needs the storage from AllocateData, and comes before wiring so that the input is connected
    // to a source already holding its value.
    hidden->ParseValue(text);
    connect_plugs(hidden, this);
}

void UPlug::RemoveConnector(connector* c) {
    auto it = std::find(connectors.begin(), connectors.end(), c);
    if (it == connectors.end()) return;
    connectors.erase(it);
    // Only the destination end has an input array to update; an unknown connector has already
    // returned above.
    if ((flags & PF_MULTI_INPUT) && datatype != DT_MIDI && data && c->destination == this)
        static_cast<BaseInputArray*>(data)->remove_input(c);
    if (owner) owner->drop_connector_events(c);
}

void UPlug::DeleteConnectors() {
    while (!connectors.empty()) {
        connector* c = connectors.front();
        // The loop relies on Disconnect taking the connector out of this list; deleting comes
        // after, as Disconnect still uses the object.
        c->Disconnect();
        delete c;
    }
}

// Rewires each neighbour to the alias: with alias B, A to this becomes A to B. Without an alias
// the connections are just removed.
void UPlug::SpliceOut() {
    while (!connectors.empty()) {
        connector* c = connectors.front();
        // Direction and far end are read now because the connector is gone before the new link is
        // made.
        const bool outgoing = c->source == this;
        UPlug* far_end = outgoing ? c->destination : c->source;
        c->Disconnect();
        delete c;
        if (!alias) continue;
        if (outgoing)
            connect_plugs(alias, far_end);
        else
            connect_plugs(far_end, alias);
    }
}

void UPlug::MarkDownstream() {
    // The plug marks itself before the owner propagates; the upstream counterpart sets no flag
    // here.
    flags |= PF_MARKED;
    if (owner) owner->propagate_downstream_mark();
}

void UPlug::MarkUpstream() {
    if (owner) owner->propagate_upstream_mark();
}
