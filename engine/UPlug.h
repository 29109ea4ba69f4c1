#pragma once
// One pin of one DSP module at run time: its owner, direction and datatype,
// where its value lives, and the wires that join it to other modules' plugs.
//
// Audio travels in the output's USampBlock, which every wired input reads in
// place. Other values are copied into the receiver's variable when a wire is
// made and again with each stream-state event. MIDI is posted straight into
// the receivers' queues (midi_output::send).
//
// Wiring and values from text run on the build thread; the rest on the
// engine's thread.

#include "engine/InterfaceObject.h"
#include "engine/connector_list.h"
#include "engine/state_type.h"
#include "framework/CString.h"

#include <cstdint>
#include <vector>

class USampBlock;
class plug_owner;
struct connector;

// Plug flag bits.
enum : uint32_t {
    PF_VOICE_MARKING = 0x02, // input takes part in voice marking
    PF_MARKED = 0x04,        // reached by the downstream voice marking
    PF_MULTI_INPUT = 0x10,   // any number of wires; data is a BaseInputArray
    PF_VALUE_PENDING = 0x20, // value set from text, not yet transmitted
    PF_OWNS_DATA = 0x40,     // the plug allocated its storage
    PF_PARAMETER = 0x80,     // patch-parameter plug
};

class UPlug {
public:
    // From a pin description: data is the pin's variable.
    UPlug(const InterfaceObject& pin, plug_owner* owner);
    // No variable and no buffer pointer.
    UPlug(plug_owner* owner, int32_t direction, int32_t datatype);
    // A voice clone's copy of original: direction, datatype and flags; no
    // data, no wires.
    UPlug(const UPlug& original, plug_owner* owner);
    UPlug(const UPlug&) = delete;
    UPlug& operator=(const UPlug&) = delete;
    ~UPlug();

    void AllocateData();

    void TransmitState(uint32_t time, state_type s);

    // An output's own block; none for a multi-input; else the wired source's
    // block (none before a source is joined).
    USampBlock* GetSampleBlock() const;
    float* GetSamplePtr() const;
    // The sample at the owner's block position; 0 without a block.
    float GetSampleValue() const;

    bool IsConnected() const { return !connectors.empty(); }
    bool HasActiveSource() const;
    int GetIndex() const; // position in the owner's plug array, -1 when absent

    // Loads a document value into the engine (build thread).
    void SetValueText(const CString& text);
    // Writes the value into the plug's variable by datatype, in the C locale;
    // numbers are clamped to what the variable holds.
    void ParseValue(const CString& text);

    void RemoveConnector(connector* c);
    void DeleteConnectors();
    void SpliceOut();
    void MarkDownstream();
    void MarkUpstream();

    plug_owner* owner;
    void* data = nullptr;             // the value: the module's variable or own storage
    float** buffer_pointer = nullptr; // module member pointed at the block on open
    UPlug* linked_plug = nullptr;     // a container I/O plug's partner across the wall
    UPlug* alias = nullptr;           // wires made to this plug go to the alias
    connector_list connectors;
    int index_hint = -1; // where the owner put it; GetIndex checks it first
    int32_t direction;
    int32_t datatype;
    uint32_t flags = 0;
    // Inline value of enum, bool, float and int plugs without a variable; an
    // audio input's source block.
    union {
        int32_t word;
        int16_t enum_value;
        bool bool_value;
        float float_value;
        USampBlock* block;
    } storage{};
    state_type state = ST_STOP;
    uint32_t last_static_time = 0xFFFFFFFFu; // of the last ST_STATIC sent
};
