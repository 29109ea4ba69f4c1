#pragma once
// What event processors, plugs and sample blocks need of the engine that
// runs them. The engine driver implements it; tests use a double.
//
// The event pool lives here, one per engine. An engine class should list
// dsp_engine as its first base, so that the pool outlives its other parts
// and every module it deletes.

#include "engine/event_pool.h"

#include <cstdint>

class EventProcessor;

class dsp_engine {
public:
    virtual ~dsp_engine() = default;

    // Links the processor into the run list by sort number and brings its
    // clock to the engine's time (EventProcessor::sync_clock).
    virtual void InsertModule(EventProcessor* p) = 0;
    // Engine time at which the current sub-block of the grid began.
    virtual uint32_t sub_block_start() const = 0;
    // Samples per sub-block, and so per sample buffer, of this engine.
    virtual int sub_block_size() const = 0;

    event_pool& get_event_pool() { return events_; }

private:
    event_pool events_;
};
