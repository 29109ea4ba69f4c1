#pragma once
// What plugs need of the module that owns them and of its container. The
// unit-generator base and the container implement these; tests use doubles.
// Build-time calls (wiring, values from text, fan-in) run on the thread that
// builds the engine; the posts run on the engine's thread.

#include "engine/EventProcessor.h"
#include "engine/state_type.h"

#include <cstdint>

class UPlug;
class plug_container;
class ug_base;
struct connector;

class plug_owner : public EventProcessor {
public:
    using EventProcessor::EventProcessor;

    // Queue a UET_STAT_CHANGE / UET_MIDI for this module.
    virtual void post_state_event(uint32_t time, connector* c, state_type s) = 0;
    virtual void post_midi_event(uint32_t time, int32_t message, UPlug* input) = 0;
    // Voice marking through this module.
    virtual void propagate_downstream_mark() = 0;
    virtual void propagate_upstream_mark() = 0;
    // Sends command to this module's on_command through the UI-to-DSP queue.
    virtual void queue_command(int32_t command, int32_t argument) = 0;

    // The module's plug array. get_plug checks its index.
    virtual int plug_count() const = 0;
    virtual UPlug* get_plug(int index) const = 0;
    virtual void add_plug(UPlug* p) = 0;

    // The container that holds this module; null for none.
    virtual plug_container* get_plug_container() const = 0;

    // This owner as an engine module; null for others. Wiring asks this for
    // every wire, so it is a plain virtual rather than a cast.
    virtual ug_base* as_engine_module() { return nullptr; }
};

class plug_container {
public:
    virtual ~plug_container() = default;
    // A new fan-in adder of the datatype ("Float Adder" for audio, "MIDI
    // Adder2" for MIDI): plug 0 its output, plug 1 its multi-input.
    virtual plug_owner* create_adder(int32_t datatype) = 0;
    // The modules that give unwired inputs their hidden sources: the I/O
    // module, and the patch-parameter setter for parameter plugs.
    virtual plug_owner* get_io_module() = 0;
    virtual plug_owner* get_setter_module() = 0;
};
