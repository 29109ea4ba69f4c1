#pragma once
// What the type entry of an external module (Module_Info_Plugin) needs of
// the objects a module library's instances talk to: the host object a
// record names answers the library's host callback, and the engine object
// keeps the engine instance the library made for it.

#include "engine/InterfaceObject.h"
#include "hosting/qv_module_abi.h"

#include <cstdint>

class ug_base;

// The host object a library's record points at. Engine objects are called
// on the audio thread (and the UI thread while their type reads them), GUI
// hosts on the UI thread.
class external_module_host {
public:
    virtual ~external_module_host() = default;
    virtual intptr_t host_call(int32_t opcode, intptr_t index, intptr_t value, void* ptr, float opt) = 0;
};

// An engine instance as the library made it: a makeModule record (context,
// process and event functions) or an older one from main (its own process
// function). The record belongs to the library.
struct external_instance {
    void* record = nullptr;
    qvm_dispatcher dispatcher = nullptr;
    void* context = nullptr;
    qvm_process process = nullptr;
    qvm_event_function event = nullptr;
    qvm_main_process main_process = nullptr;
    bool newer = false; // made by makeModule
};

class external_engine_object : public external_module_host {
public:
    // The module as the engine runs it (the object itself).
    virtual ug_base* engine_module() = 0;
    // The module's pins, asked of its instance (opcode 6).
    virtual void list_pins(InterfaceObjectArray& pins) = 0;
    // Why the last listing stopped at a pin the module type may not have
    // (an unknown direction or data type); empty when none did.
    virtual CString pin_refusal() const { return CString(); }

    void attach(const external_instance& instance) { instance_ = instance; }
    const external_instance& instance() const { return instance_; }
    // The module's dispatcher with its record; 0 without one.
    intptr_t dispatch(int32_t opcode, intptr_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0) const {
        return instance_.dispatcher ? instance_.dispatcher(instance_.record, opcode, index, value, ptr, opt) : 0;
    }

private:
    external_instance instance_;
};
