#pragma once
// What event processors, plugs and sample blocks need of the engine that
// runs them. The engine driver implements it; tests use a double.
//
// The event pool lives here, one per engine. An engine class should list
// dsp_engine as its first base, so that the pool outlives its other parts
// and every module it deletes.

#include "engine/USampBlock.h"
#include "engine/event_pool.h"

#include <cstdint>
#include <memory>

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
    // One block of this engine's sub-block size that audio outputs nothing
    // reads may all write into (ug_base::clones_share_unwired_outputs);
    // made on first use, on the build thread.
    USampBlock* unwired_output_block() {
        if (!unwired_) unwired_ = std::make_unique<USampBlock>(sub_block_size());
        return unwired_.get();
    }

private:
    event_pool events_;
    std::unique_ptr<USampBlock> unwired_;
};
