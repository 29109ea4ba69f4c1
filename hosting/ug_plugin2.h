#pragma once
// ug_plugin2: the engine module of an instance made by a library's
// `makeModule`. Its run is cut at the times of queued events: the process
// function computes up to each event, the values of the state changes due
// then are applied, and every event of that time goes to the module's event
// function. Opcode 22 reads the process function again from the instance
// record. Threads as ug_plugin.

#include "hosting/ug_plugin.h"

class ug_plugin2 : public ug_plugin {
public:
    explicit ug_plugin2(Module_Info_Plugin& type) : ug_plugin(type) {}

    // The event's record to the event function.
    void handle_event(ug_event* e) override;

protected:
    void process(int sample_count) override;
    void reread_process() override;
    // A clone computes with its original's functions.
    void take_over(ug_plugin& clone) override;
};
